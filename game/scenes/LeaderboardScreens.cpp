/*
 * Builds the leaderboard canvas with its board, results, account, password and name-entry panels,
 * plus the client that fills the boards, and opens and hides those panels through handles. Build
 * makes the panels first, hidden, then the client, which takes its row containers from the
 * finished boards, and last the click listeners, which work on a copy of the handles. After that
 * the open and close methods mostly switch panels on and off, while OpenBoard also picks one of
 * three boards and moves the tab highlight. OpenNameEntry stops game time, and the Later button
 * starts it again.
 */
#include "game/scenes/LeaderboardScreens.h"

#include <algorithm>
#include <string>

#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"
#include "game/LeaderBoard/HighscoreUI.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

// The names are keys in the world's template registry, so each row size needs its own: two sizes
// under one name would both get the size registered first.
constexpr const char* k_BoardRowName = "LeaderboardRow";
constexpr const char* k_MiniRowName = "MiniLeaderboardRow";

// The look of the screens: dark panels, light text, one warm colour for the player.
constexpr glm::vec4 k_BoxColor{0.11f, 0.14f, 0.21f, 1.0f};
constexpr glm::vec4 k_Backdrop = ScreenBuilder::k_Shade;
// Given both to the strip under the list and to the board as PlayerColor, so the two keep the same
// shade.
constexpr glm::vec4 k_OwnRowColor{0.86f, 0.46f, 0.08f, 1.0f};
// White at 7% opacity, so the dark box behind still shows and the row reads as a faint stripe.
constexpr glm::vec4 k_EvenRowColor{1.0f, 1.0f, 1.0f, 0.07f};
// Used in two places that must agree: Build reserves 2 * 1 + 1 = 3 rows for the player and the
// neighbours, and the client gets the same number as its neighbourCount.
constexpr int k_Neighbours = 1;  // rows shown above and below a player outside the top rows

// A caption over a one-line field, `top` below the top of the parent.
engine::InputField& AddField(engine::GameObject& parent, const char* name, std::string caption, float top,
                             std::string placeholder = {}) {
    // Caption and field together take 28 + 50 = 78 units. Callers place fields 90 apart (110, 200,
    // 290), which leaves 12 between one field and the next caption.
    engine::GameObject& label = parent.CreateChild(std::string(name) + "Label");
    ScreenBuilder::TopStrip(label, top, 26.0f, 30.0f);
    ScreenBuilder::AddLabel(label, std::move(caption), 17, engine::TextAlignment::MiddleLeft,
                            ScreenBuilder::k_QuietText);
    engine::GameObject& object = parent.CreateChild(name);
    ScreenBuilder::TopStrip(object, top + 28.0f, 50.0f, 30.0f);
    auto& field = object.AddComponent<engine::InputField>();
    field.fontSize = 21;
    field.placeholder = std::move(placeholder);
    // The content type is left to the caller, which sets it for e-mail and password fields after
    // this returns.
    return field;
}

// A status line: hidden until there is something to say.
engine::Text& AddStatus(engine::GameObject& parent, const char* name, float top) {
    engine::GameObject& object = parent.CreateChild(name);
    ScreenBuilder::TopStrip(object, top, 56.0f, 30.0f);
    auto& text = ScreenBuilder::AddLabel(object, "", 18, engine::TextAlignment::MiddleCenter, {1.0f, 0.0f, 0.0f, 1.0f});
    // The object is switched off, not just left without text, so whoever writes a message must
    // activate the object as well.
    object.SetActive(false);
    return text;
}

// The texts of one row: position at the left, name in the middle, score at the right.
// A strip across the bottom of its parent, `height` tall.
void PlaceAlongBottom(engine::GameObject& object, float height) {
    // Anchored to both bottom corners, the rect follows the parent's width, so the 0 in sizeDelta
    // means no wider or narrower than the parent. The pivot at the bottom edge makes the height
    // grow upwards.
    auto& rect = object.AddComponent<engine::UIRect>();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 0.0f};
    rect.pivot = {0.5f, 0.0f};
    rect.sizeDelta = {0.0f, height};
}

// Fills an empty object with a row's background, three texts and the HighscoreUI that points at
// them. It serves the registered templates as well as the own and neighbour rows of a board, so a
// change here reaches all of them.
void BuildRow(engine::GameObject& root, float height, int fontSize) {
    auto& rect = root.AddComponent<engine::UIRect>();
    rect.sizeDelta = {0.0f, height};
    // Fully transparent to begin with: the image is there so that a row can be tinted later, as
    // BuildBoard does for the own row. It takes no taps.
    ScreenBuilder::AddImage(root, {1.0f, 1.0f, 1.0f, 0.0f}).raycastTarget = false;
    auto& row = root.AddComponent<HighscoreUI>();
    engine::GameObject& number = root.CreateChild("Number");
    number.AddComponent<engine::UIRect>().Place({0.0f, 0.5f}, {12.0f, 0.0f}, {58.0f, height});
    row.number = &ScreenBuilder::AddLabel(number, "", fontSize, engine::TextAlignment::MiddleLeft);
    engine::GameObject& name = root.CreateChild("Name");
    // The number spans 12 to 70 from the left, so the name starts at 74. The 150 on the right
    // keeps it out of the score's column.
    ScreenBuilder::Inset(name, 74.0f, 0.0f, 150.0f, 0.0f);
    auto& nameText = ScreenBuilder::AddLabel(name, "", fontSize, engine::TextAlignment::MiddleLeft);
    // A long name is cut at the end of its column; wrapped, it would spill into the rows above and
    // below.
    nameText.wrap = false;
    nameText.truncate = true;
    row.playerName = &nameText;
    engine::GameObject& score = root.CreateChild("Score");
    score.AddComponent<engine::UIRect>().Place({1.0f, 0.5f}, {-12.0f, 0.0f}, {140.0f, height});
    row.score = &ScreenBuilder::AddLabel(score, "", fontSize, engine::TextAlignment::MiddleRight);
}

engine::Template& RowTemplate(engine::World& world, const char* name, float height, int fontSize) {
    auto& templates = world.System<engine::TemplateRegistry>();
    // A name that is already registered wins, and the height and font size passed in are then
    // ignored. Building the screens twice in one world therefore reuses the templates.
    if (engine::Template* made = templates.Find(name)) return *made;
    // Height and font size are captured by value because the registered builder outlives this
    // call.
    return templates.Register(name, [height, fontSize](engine::GameObject& root) { BuildRow(root, height, fontSize); });
}

// One board's screen inside `area`: a header, the rows, the own row under them (or, for a
// player below the rows, `neighbourRows` rows of the player's neighbours with a gap row above
// and below) and the loading panel over it all. The top rows come from the client when it
// starts.
Leaderboard& BuildBoard(engine::GameObject& area, const char* name, LeaderboardType type, float rowHeight, int fontSize,
                        bool header, int neighbourRows) {
    engine::GameObject& object = area.CreateChild(name);
    object.AddComponent<engine::UIRect>().Stretch();
    auto& board = object.AddComponent<Leaderboard>();
    board.leaderboardType = type;
    board.TextColor = ScreenBuilder::k_LightText;
    board.evenEntriesColor = k_EvenRowColor;
    board.PlayerColor = k_OwnRowColor;

    // Without a header the height is 0, so the list below starts at the top edge of the board.
    const float headerHeight = header ? 30.0f : 0.0f;
    if (header) {
        engine::GameObject& top = object.CreateChild("Header");
        ScreenBuilder::TopStrip(top, 0.0f, headerHeight);
        ScreenBuilder::Label(top, "Number", "#", {0.0f, 0.5f}, {12.0f, 0.0f}, {58.0f, headerHeight}, 16,
                             engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
        ScreenBuilder::Label(top, "Name", "Player", {0.0f, 0.5f}, {74.0f, 0.0f}, {200.0f, headerHeight}, 16,
                             engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
        ScreenBuilder::Label(top, "Score", "Score", {1.0f, 0.5f}, {-12.0f, 0.0f}, {140.0f, headerHeight}, 16,
                             engine::TextAlignment::MiddleRight, ScreenBuilder::k_QuietText);
    }
    // The own row is 4 taller than a listed one: 48 on the big boards, 32 on the small one.
    const float ownHeight = rowHeight + 4.0f;
    // Two more rows for the gaps above and below the neighbours: 3 becomes 5. With 0 asked for
    // there are no gap rows either, and neighbourRoot stays unset.
    const int aroundRows = neighbourRows > 0 ? neighbourRows + 2 : 0;
    // Each row counts with the list's spacing of 2: 5 * (44 + 2) = 230 on a big board, 5 * (28 +
    // 2) = 150 on the small one.
    const float aroundHeight = static_cast<float>(aroundRows) * (rowHeight + 2.0f);
    engine::GameObject& entries = object.CreateChild("Entries");
    // The own row and the neighbours lie in the same strip at the bottom, so the list gives up the
    // taller of the two plus 8. On a big board that is max(48, 230) + 8 = 238, whichever of them
    // is showing.
    ScreenBuilder::Inset(entries, 0.0f, headerHeight, 0.0f, std::max(ownHeight, aroundHeight) + 8.0f);
    auto& list = entries.AddComponent<engine::VerticalList>();
    list.spacing = 2.0f;
    list.scrollable = true;
    // Build hands this container on to the client, so it has to be set before the client is wired.
    board.entriesRoot = &entries;

    engine::GameObject& own = object.CreateChild("PlayerEntry");
    PlaceAlongBottom(own, ownHeight);
    BuildRow(own, ownHeight, fontSize);
    // BuildRow leaves the background transparent; here it gets the player's colour.
    own.GetComponent<engine::Image>()->color = k_OwnRowColor;
    own.GetComponent<engine::UIRect>()->sizeDelta = {0.0f, ownHeight};
    board.playerEntry = own.GetComponent<HighscoreUI>();
    // Hidden until there is an entry of the player's to show; the board reaches it through
    // playerEntry.
    own.SetActive(false);

    if (aroundRows > 0) {
        engine::GameObject& around = object.CreateChild("Neighbours");
        PlaceAlongBottom(around, aroundHeight);
        around.AddComponent<engine::VerticalList>().spacing = 2.0f;
        // The rows are made once, up front, and start hidden. The board finds them as the children
        // of neighbourRoot, gap rows included, and they are all built alike.
        for (int i = 0; i < aroundRows; ++i) {
            engine::GameObject& row = around.CreateChild("NeighbourRow");
            BuildRow(row, rowHeight, fontSize);
            row.SetActive(false);
        }
        board.neighbourRoot = &around;
    }

    engine::GameObject& loading = object.CreateChild("LoadingPanel");
    loading.AddComponent<engine::UIRect>().Stretch();
    ScreenBuilder::AddImage(loading, {0.05f, 0.06f, 0.1f, 0.85f});
    engine::GameObject& loadingLabel = loading.CreateChild("LoadingText");
    loadingLabel.AddComponent<engine::UIRect>().Stretch();
    // The board gets the text inside the panel, not the panel, as its handle on the loading
    // display.
    board.loadingText =
        &ScreenBuilder::AddLabel(loadingLabel, Leaderboard::k_LoadingText, 26, engine::TextAlignment::MiddleCenter);
    // The boards of the board screen share one area, so they start hidden; OpenBoard opens one and
    // closes the others.
    object.SetActive(false);
    return board;
}

// The panel comes back active. Build fills it and then switches it off, so a new panel made here
// needs its own SetActive(false).
engine::GameObject& FullScreenPanel(engine::GameObject& canvas, const char* name, glm::vec4 color) {
    engine::GameObject& panel = canvas.CreateChild(name);
    panel.AddComponent<engine::UIRect>().Stretch();
    ScreenBuilder::AddImage(panel, color);
    return panel;
}

}  // namespace

// Called with a world to build into; the returned handles are the way to reach what it made. The
// order matters: panels, then the client that reads the boards' containers, then the listeners,
// which copy the handles as they stand at that point.
LeaderboardScreens LeaderboardScreens::Build(engine::World& world, LeaderboardScreenServices services) {
    LeaderboardScreens screens;
    engine::GameObject& root = world.CreateObject("LeaderboardCanvas");
    // Above the loadout's canvas, which has order 1, so boards opened from the loadout cover it.
    root.AddComponent<engine::Canvas>().sortOrder = 10;
    screens.canvas = &root;

    // The board screen: title, tabs, the three boards in one place, and a way back.
    engine::GameObject& boards = FullScreenPanel(root, "Boards", ScreenBuilder::k_Panel);
    screens.boardScreen = &boards;
    ScreenBuilder::Label(boards, "Title", "Leaderboards", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    engine::GameObject& tabRow = boards.CreateChild("Tabs");
    ScreenBuilder::TopStrip(tabRow, 92.0f, 54.0f, 20.0f);
    // On the canvas, which is always up: it starts with the scene rather than the first time
    // the board screen shows, which would undo the highlight of the tab that opened it.
    auto& tabs = root.AddComponent<HighlightLeaderBoardButton>();
    screens.tabs = &tabs;
    // The tabs are 160 wide and 168 apart, centred on the row, which leaves 8 between them.
    engine::Button& mainTab = ScreenBuilder::AddButton(tabRow, "MainTab", "All time", {0.5f, 0.5f}, {-168.0f, 0.0f},
                                                       {160.0f, 50.0f}, {1, 1, 1, 1}, ScreenBuilder::k_DarkText);
    engine::Button& weekTab = ScreenBuilder::AddButton(tabRow, "WeeklyTab", "Weekly", {0.5f, 0.5f}, {0.0f, 0.0f},
                                                       {160.0f, 50.0f}, {1, 1, 1, 1}, ScreenBuilder::k_DarkText);
    engine::Button& diamondTab =
        ScreenBuilder::AddButton(tabRow, "DiamondTab", "Diamonds", {0.5f, 0.5f}, {168.0f, 0.0f}, {160.0f, 50.0f},
                                 {1, 1, 1, 1}, ScreenBuilder::k_DarkText);
    // The component needs the button and the image of each tab. The clicks are not wired to it
    // here: they go through OpenBoard, which then calls it.
    tabs.mainBoardBtn = &mainTab;
    tabs.weekBoardBtn = &weekTab;
    tabs.diamondBoardBtn = &diamondTab;
    tabs.mainBtnImage = mainTab.GetComponent<engine::Image>();
    tabs.weekBtnImage = weekTab.GetComponent<engine::Image>();
    tabs.diamondBtnImage = diamondTab.GetComponent<engine::Image>();

    engine::GameObject& area = boards.CreateChild("BoardArea");
    // The tab row ends at 92 + 54 = 146 and the Close button reaches 32 + 62 = 94 from the bottom,
    // so 164 and 112 leave a margin of 18 at both ends.
    ScreenBuilder::Inset(area, 16.0f, 164.0f, 16.0f, 112.0f);
    ScreenBuilder::AddImage(area, k_BoxColor);
    // The player and one row either side of them, for a player below the top rows.
    const int aroundRows = 2 * k_Neighbours + 1;
    // The count passed here is 3, without the gap rows, which BuildBoard adds itself. Row height
    // 44 and font size 21 must match the board row template given to the client further down, or
    // the listed rows would differ from the own and neighbour rows.
    screens.mainBoard = &BuildBoard(area, "MainBoard", LeaderboardType::Main, 44.0f, 21, true, aroundRows);
    screens.weeklyBoard = &BuildBoard(area, "WeeklyBoard", LeaderboardType::Weekly, 44.0f, 21, true, aroundRows);
    screens.diamondBoard = &BuildBoard(area, "DiamondBoard", LeaderboardType::Diamond, 44.0f, 21, true, aroundRows);
    engine::Button& closeBoards = ScreenBuilder::AddButton(boards, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f},
                                                           {240.0f, 62.0f}, ScreenBuilder::k_QuietButton);
    boards.SetActive(false);

    // The small board of the results screen: the top three of the all-time board and the
    // player's own place under them, with their neighbours when below the three.
    engine::GameObject& mini = root.CreateChild("MiniBoard");
    screens.miniBoardScreen = &mini;
    // Between the results' Run again button and the bar of buttons under it: the top three,
    // a gap and the player's neighbours in rows of 28.
    mini.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 96.0f}, {496.0f, 400.0f});
    ScreenBuilder::AddImage(mini, ScreenBuilder::k_Panel);
    ScreenBuilder::Label(mini, "Title", "Best runs", {0.5f, 1.0f}, {0.0f, -10.0f}, {460.0f, 40.0f}, 24);
    engine::GameObject& miniArea = mini.CreateChild("BoardArea");
    // The area is 400 - 56 - 82 = 262 high. BuildBoard keeps 150 + 8 = 158 of it for the
    // neighbours, and the remaining 104 hold three rows of 28 with two gaps of 2, which is 88.
    ScreenBuilder::Inset(miniArea, 12.0f, 56.0f, 12.0f, 82.0f);
    // A second board of the Main type, separate from the one behind the tabs. OpenBoard's loop
    // leaves it out, so OpenMiniBoard has to open it.
    screens.miniBoard = &BuildBoard(miniArea, "Board", LeaderboardType::Main, 28.0f, 16, false, aroundRows);
    screens.miniBoardEvents = &mini.AddComponent<MiniLeaderboard>();
    engine::Button& allBoards =
        ScreenBuilder::AddButton(mini, "AllBoards", "All boards", {0.5f, 0.0f}, {-112.0f, 14.0f}, {210.0f, 54.0f});
    engine::Button& closeMini = ScreenBuilder::AddButton(mini, "Close", "Close", {0.5f, 0.0f}, {112.0f, 14.0f},
                                                         {210.0f, 54.0f}, ScreenBuilder::k_QuietButton);
    mini.SetActive(false);

    // The account screen: the public name (read only) and the private contact details.
    engine::GameObject& account = FullScreenPanel(root, "Account", ScreenBuilder::k_Panel);
    screens.accountScreen = &account;
    ScreenBuilder::Label(account, "Title", "Account", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    auto& credentials = account.AddComponent<EditCredential>();
    // The pointer is passed on unchecked; null is allowed and stands for the game's own service.
    credentials.authentication = services.authentication;
    credentials.inputUsername = &AddField(account, "DisplayName", "Name on the leaderboards", 110.0f);
    credentials.inputEmail = &AddField(account, "Email", "E-mail (private)", 200.0f, "you@example.com");
    credentials.inputInstagram = &AddField(account, "Instagram", "Instagram (private)", 290.0f, "your handle");
    credentials.inputEmail->SetContentType(engine::InputField::ContentType::EmailAddress);
    // The last field ends at 290 + 78 = 368. The status line takes 384 to 440 and Save begins at
    // 456, so a message appearing moves nothing.
    credentials.statusMsg = &AddStatus(account, "Status", 384.0f);
    credentials.btnSaveCredit =
        &ScreenBuilder::AddButton(account, "Save", "Save", {0.5f, 1.0f}, {0.0f, -456.0f}, {300.0f, 62.0f});
    engine::Button& toPassword =
        ScreenBuilder::AddButton(account, "ChangePassword", "Change password", {0.5f, 1.0f}, {0.0f, -536.0f},
                                 {300.0f, 62.0f}, ScreenBuilder::k_QuietButton);
    engine::Button& closeAccount = ScreenBuilder::AddButton(account, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f},
                                                            {240.0f, 62.0f}, ScreenBuilder::k_QuietButton);
    screens.credentials = &credentials;
    account.SetActive(false);

    // The password screen, over the account screen.
    engine::GameObject& passwordPanel =
        FullScreenPanel(root, "Password", {glm::vec3(ScreenBuilder::k_Panel), 1.0f});
    // The alpha of the panel colour was set to 1 above because the account screen can still be up
    // underneath and must not show through.
    screens.passwordScreen = &passwordPanel;
    ScreenBuilder::Label(passwordPanel, "Title", "Password", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    auto& password = passwordPanel.AddComponent<EditAccountPassword>();
    password.authentication = services.authentication;
    password.inputUsername = &AddField(passwordPanel, "Username", "Username", 110.0f);
    password.inputCurrentPassword = &AddField(passwordPanel, "CurrentPassword", "Current password", 200.0f);
    password.inputCurrentPassword->SetContentType(engine::InputField::ContentType::Password);
    password.inputNewPassword = &AddField(passwordPanel, "NewPassword", "New password", 290.0f, "8 to 30 characters");
    password.inputNewPassword->SetContentType(engine::InputField::ContentType::Password);
    engine::GameObject& idCaption = passwordPanel.CreateChild("PlayerIDLabel");
    ScreenBuilder::TopStrip(idCaption, 378.0f, 22.0f, 30.0f);
    ScreenBuilder::AddLabel(idCaption, "Player ID", 15, engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
    engine::GameObject& idObject = passwordPanel.CreateChild("PlayerID");
    ScreenBuilder::TopStrip(idObject, 398.0f, 24.0f, 30.0f);
    password.txtPlayerID =
        &ScreenBuilder::AddLabel(idObject, "", 15, engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
    // The player's ID ends at 398 + 24 = 422, the status line runs from 428 to 484, and Save
    // begins at 496.
    password.statusMsg = &AddStatus(passwordPanel, "Status", 428.0f);
    password.btnSaveCredit =
        &ScreenBuilder::AddButton(passwordPanel, "Save", "Save", {0.5f, 1.0f}, {0.0f, -496.0f}, {300.0f, 62.0f});
    engine::Button& closePassword = ScreenBuilder::AddButton(
        passwordPanel, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f}, {240.0f, 62.0f}, ScreenBuilder::k_QuietButton);
    screens.password = &password;
    passwordPanel.SetActive(false);

    // The name entry: a box over the dimmed game.
    engine::GameObject& nameBackdrop = FullScreenPanel(root, "NameEntry", k_Backdrop);
    screens.nameEntryScreen = &nameBackdrop;
    engine::GameObject& box = nameBackdrop.CreateChild("Box");
    box.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {500.0f, 640.0f});
    ScreenBuilder::AddImage(box, k_BoxColor);
    ScreenBuilder::Label(box, "Title", "Your name on the boards", {0.5f, 1.0f}, {0.0f, -18.0f}, {460.0f, 46.0f}, 28);
    engine::Text& note = ScreenBuilder::Label(
        box, "Note", "Everyone sees your name. Your e-mail and Instagram stay private.", {0.5f, 1.0f}, {0.0f, -66.0f},
        {440.0f, 48.0f}, 16, engine::TextAlignment::MiddleCenter, ScreenBuilder::k_QuietText);
    note.wrap = true;
    // On the canvas, like the tabs, because the panel itself is switched off: the component stays
    // on an active object while the panel in canvas_ comes and goes.
    auto& nameEntry = root.AddComponent<AddUserName>();
    nameEntry.authentication = services.authentication;
    nameEntry.canvas_ = &nameBackdrop;
    nameEntry.nameInput = &AddField(box, "Name", "Name", 126.0f, "3 to 15 characters");
    nameEntry.emailInput = &AddField(box, "Email", "E-mail", 216.0f, "you@example.com");
    nameEntry.emailInput->SetContentType(engine::InputField::ContentType::EmailAddress);
    nameEntry.instagramInput = &AddField(box, "Instagram", "Instagram", 306.0f, "your handle");
    nameEntry.statusMsg = &AddStatus(box, "Status", 394.0f);
    engine::GameObject& loadingObject = box.CreateChild("Loading");
    // The same strip as the status line: both start hidden and take turns there. Shown together,
    // their texts would overlap.
    ScreenBuilder::TopStrip(loadingObject, 394.0f, 56.0f, 30.0f);
    nameEntry.loadingText =
        &ScreenBuilder::AddLabel(loadingObject, Leaderboard::k_LoadingText, 20, engine::TextAlignment::MiddleCenter);
    loadingObject.SetActive(false);
    nameEntry.submitBtn =
        &ScreenBuilder::AddButton(box, "Submit", "Submit", {0.5f, 0.0f}, {0.0f, 96.0f}, {300.0f, 62.0f});
    // Not now: the panel goes and the game goes on; it comes back the next time.
    engine::Button& later = ScreenBuilder::AddButton(box, "Later", "Later", {0.5f, 0.0f}, {0.0f, 22.0f},
                                                     {300.0f, 56.0f}, ScreenBuilder::k_QuietButton);
    screens.nameEntry = &nameEntry;
    // Hidden directly, without touching the time scale, since game time was not stopped for it
    // yet.
    nameBackdrop.SetActive(false);

    // The client last, so the containers it fills stand when it starts.
    engine::GameObject& clientObject = world.CreateObject("LeaderboardManager");
    auto& client = clientObject.AddComponent<LeaderboardManager>();
    client.leaderboards = services.leaderboards;
    client.authentication = services.authentication;
    // The containers come from the boards, so all four must have been built by now. Rows the
    // client makes go straight into the lists the screens show.
    client.mainBoardContainer = screens.mainBoard->entriesRoot;
    client.weeklyBoardContainer = screens.weeklyBoard->entriesRoot;
    client.diamondBoardContainer = screens.diamondBoard->entriesRoot;
    client.miniBoardContainer = screens.miniBoard->entriesRoot;
    // Size and font repeat what BuildBoard got for the big boards (44, 21) and the small one (28,
    // 16). Change them in pairs: BuildBoard also works out the reserved space from its row height.
    client.boardRowTemplate = &RowTemplate(world, k_BoardRowName, 44.0f, 21);
    client.miniBoardRowTemplate = &RowTemplate(world, k_MiniRowName, 28.0f, 16);
    // The same constant sized the neighbour strips. A larger count given only to the client would
    // ask for more rows than the boards have.
    client.neighbourCount = k_Neighbours;
    client.inputNameUIPanel = &nameBackdrop;
    client.userNamePanel = &nameEntry;
    screens.client = &client;

    // Each tab opens its own board; the tabs component highlights it.
    const LeaderboardScreens wired = screens;
    // The listeners outlive this call, so each holds its own copy of the handles. The copy is
    // taken once everything is assigned; a handle set after it would be empty in the listeners.
    // Handles are looked up at the click, so a screen that has gone is skipped.
    mainTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Main); });
    weekTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Weekly); });
    diamondTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Diamond); });
    closeBoards.onClick.AddListener([wired] { wired.CloseBoards(); });
    // The small board is hidden first, so it does not stay up behind the full board screen.
    allBoards.onClick.AddListener([wired] {
        wired.CloseMiniBoard();
        wired.OpenBoards();
    });
    closeMini.onClick.AddListener([wired] { wired.CloseMiniBoard(); });
    toPassword.onClick.AddListener([wired] { wired.OpenPassword(); });
    closeAccount.onClick.AddListener([wired] {
        if (engine::GameObject* screen = wired.accountScreen.Get()) screen->SetActive(false);
    });
    // Hides the password panel alone, which brings the account screen back if it was open
    // underneath.
    closePassword.onClick.AddListener([wired] {
        if (engine::GameObject* screen = wired.passwordScreen.Get()) screen->SetActive(false);
    });
    nameEntry.submitBtn->onClick.AddListener([wired] {
        if (AddUserName* panel = wired.nameEntry.Get()) panel->OnSubmitBtn();
    });
    // The time scale is set outside the check, so the game runs again even if the panel no longer
    // exists. It goes to 1, not to a remembered earlier value.
    later.onClick.AddListener([wired] {
        if (AddUserName* panel = wired.nameEntry.Get()) panel->CloseInputPanel();
        engine::Time::SetTimeScale(1.0f);
    });
    return screens;
}

void LeaderboardScreens::OpenBoards() const {
    OpenBoard(LeaderboardType::Main);
}

// Both the tabs and code elsewhere come through here, so the highlight follows the board whichever
// way it was opened. For Weekly, the main and diamond boards are closed, the weekly one is opened
// and the weekly tab is highlighted.
void LeaderboardScreens::OpenBoard(LeaderboardType type) const {
    // The parent goes up first, so the chosen board opens inside an active screen.
    if (engine::GameObject* screen = boardScreen.Get()) screen->SetActive(true);
    for (const auto* board : {&mainBoard, &weeklyBoard, &diamondBoard}) {
        Leaderboard* screen = board->Get();
        if (!screen) continue;
        // Matched by the type BuildBoard stored in the board, not by its place in the list.
        if (screen->leaderboardType == type) {
            screen->Open();
        } else {
            screen->Close();
        }
    }
    if (HighlightLeaderBoardButton* highlight = tabs.Get()) {
        if (type == LeaderboardType::Main) highlight->OnMainBtnClick();
        if (type == LeaderboardType::Weekly) highlight->OnWeekBtnClick();
        if (type == LeaderboardType::Diamond) highlight->OnDiamondBtnClick();
    }
}

// The boards inside are not closed one by one; the next OpenBoard sets all three again.
void LeaderboardScreens::CloseBoards() const {
    if (engine::GameObject* screen = boardScreen.Get()) screen->SetActive(false);
}

// Shows the panel before opening its board, in the same order as OpenBoard.
void LeaderboardScreens::OpenMiniBoard() const {
    if (engine::GameObject* screen = miniBoardScreen.Get()) screen->SetActive(true);
    if (Leaderboard* board = miniBoard.Get()) board->Open();
}

void LeaderboardScreens::CloseMiniBoard() const {
    if (engine::GameObject* screen = miniBoardScreen.Get()) screen->SetActive(false);
}

void LeaderboardScreens::OpenAccount() const {
    if (engine::GameObject* screen = accountScreen.Get()) screen->SetActive(true);
}

// The account screen is left as it is underneath, so closing the password panel returns to it.
void LeaderboardScreens::OpenPassword() const {
    if (engine::GameObject* screen = passwordScreen.Get()) screen->SetActive(true);
}

void LeaderboardScreens::OpenNameEntry() const {
    AddUserName* panel = nameEntry.Get();
    // Without the component neither Submit nor Later could finish the entry, so nothing is shown
    // and time is not stopped.
    if (!panel) return;
    // The fields are reset before the panel shows, so the player does not see the last visit's
    // input for a moment.
    panel->RestFields();
    if (engine::GameObject* screen = nameEntryScreen.Get()) screen->SetActive(true);
    // Switched on at every opening, in case it was hidden during an earlier visit.
    if (engine::Button* submit = panel->submitBtn.Get()) submit->gameObject().SetActive(true);
    // Stopped last, once the panel is up. Whatever closes the panel must set the scale back, as
    // the Later listener does; otherwise the game stays frozen.
    engine::Time::SetTimeScale(0.0f);
}

// Checks the panels and not the canvas, which stays active and would make the answer true all the
// time. A new top-level panel has to be added to this list to count as open.
bool LeaderboardScreens::AnyOpen() const {
    for (const auto* screen : {&boardScreen, &miniBoardScreen, &accountScreen, &passwordScreen, &nameEntryScreen})
        if (engine::GameObject* object = screen->Get(); object && object->activeSelf()) return true;
    return false;
}

}  // namespace game::scenes
