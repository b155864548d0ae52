#include "game/scenes/LeaderboardScreens.h"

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

namespace game::scenes {

namespace {

constexpr const char* k_BoardRowName = "LeaderboardRow";
constexpr const char* k_MiniRowName = "MiniLeaderboardRow";

// The look of the screens: dark panels, light text, one warm colour for the player.
constexpr glm::vec4 k_PanelColor{0.07f, 0.09f, 0.14f, 0.97f};
constexpr glm::vec4 k_BoxColor{0.11f, 0.14f, 0.21f, 1.0f};
constexpr glm::vec4 k_Backdrop{0.0f, 0.0f, 0.0f, 0.6f};
constexpr glm::vec4 k_LightText{0.96f, 0.97f, 1.0f, 1.0f};
constexpr glm::vec4 k_QuietText{0.62f, 0.68f, 0.8f, 1.0f};
constexpr glm::vec4 k_DarkText{0.08f, 0.1f, 0.16f, 1.0f};
constexpr glm::vec4 k_ButtonColor{0.27f, 0.56f, 0.98f, 1.0f};
constexpr glm::vec4 k_QuietButton{0.3f, 0.34f, 0.44f, 1.0f};
constexpr glm::vec4 k_OwnRowColor{0.86f, 0.46f, 0.08f, 1.0f};
constexpr glm::vec4 k_EvenRowColor{1.0f, 1.0f, 1.0f, 0.07f};

// A node given by its distances from the parent's edges.
engine::UIRect& Inset(engine::GameObject& object, float left, float top, float right, float bottom) {
    auto& rect = object.AddComponent<engine::UIRect>();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.sizeDelta = {-(left + right), -(top + bottom)};
    rect.anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return rect;
}

// A node of a fixed height along the top of its parent, `top` below the edge.
engine::UIRect& TopStrip(engine::GameObject& object, float top, float height, float sideInset = 0.0f) {
    auto& rect = object.AddComponent<engine::UIRect>();
    rect.anchorMin = {0.0f, 1.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    rect.sizeDelta = {-2.0f * sideInset, height};
    rect.anchoredPosition = {0.0f, -top};
    return rect;
}

engine::Image& AddImage(engine::GameObject& object, glm::vec4 color) {
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    return image;
}

engine::Text& AddLabel(engine::GameObject& object, std::string text, int fontSize, engine::TextAlignment alignment,
                       glm::vec4 color = k_LightText) {
    auto& label = object.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.color = color;
    return label;
}

engine::Text& Label(engine::GameObject& parent, const char* name, std::string text, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, int fontSize, engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter,
                    glm::vec4 color = k_LightText) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    return AddLabel(object, std::move(text), fontSize, alignment, color);
}

engine::Button& AddButton(engine::GameObject& parent, const char* name, std::string caption, glm::vec2 anchor,
                          glm::vec2 position, glm::vec2 size, glm::vec4 color = k_ButtonColor,
                          glm::vec4 captionColor = k_LightText) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    AddImage(object, color);
    auto& button = object.AddComponent<engine::Button>();
    engine::GameObject& text = object.CreateChild("Text");
    text.AddComponent<engine::UIRect>().Stretch();
    AddLabel(text, std::move(caption), 22, engine::TextAlignment::MiddleCenter, captionColor);
    return button;
}

// A caption over a one-line field, `top` below the top of the parent.
engine::InputField& AddField(engine::GameObject& parent, const char* name, std::string caption, float top,
                             std::string placeholder = {}) {
    engine::GameObject& label = parent.CreateChild(std::string(name) + "Label");
    TopStrip(label, top, 26.0f, 30.0f);
    AddLabel(label, std::move(caption), 17, engine::TextAlignment::MiddleLeft, k_QuietText);
    engine::GameObject& object = parent.CreateChild(name);
    TopStrip(object, top + 28.0f, 50.0f, 30.0f);
    auto& field = object.AddComponent<engine::InputField>();
    field.fontSize = 21;
    field.placeholder = std::move(placeholder);
    return field;
}

// A status line: hidden until there is something to say.
engine::Text& AddStatus(engine::GameObject& parent, const char* name, float top) {
    engine::GameObject& object = parent.CreateChild(name);
    TopStrip(object, top, 56.0f, 30.0f);
    auto& text = AddLabel(object, "", 18, engine::TextAlignment::MiddleCenter, {1.0f, 0.0f, 0.0f, 1.0f});
    object.SetActive(false);
    return text;
}

// The texts of one row: position at the left, name in the middle, score at the right.
void BuildRow(engine::GameObject& root, float height, int fontSize) {
    auto& rect = root.AddComponent<engine::UIRect>();
    rect.sizeDelta = {0.0f, height};
    AddImage(root, {1.0f, 1.0f, 1.0f, 0.0f}).raycastTarget = false;
    auto& row = root.AddComponent<HighscoreUI>();
    engine::GameObject& number = root.CreateChild("Number");
    number.AddComponent<engine::UIRect>().Place({0.0f, 0.5f}, {12.0f, 0.0f}, {58.0f, height});
    row.number = &AddLabel(number, "", fontSize, engine::TextAlignment::MiddleLeft);
    engine::GameObject& name = root.CreateChild("Name");
    Inset(name, 74.0f, 0.0f, 150.0f, 0.0f);
    auto& nameText = AddLabel(name, "", fontSize, engine::TextAlignment::MiddleLeft);
    nameText.wrap = false;
    nameText.truncate = true;
    row.playerName = &nameText;
    engine::GameObject& score = root.CreateChild("Score");
    score.AddComponent<engine::UIRect>().Place({1.0f, 0.5f}, {-12.0f, 0.0f}, {140.0f, height});
    row.score = &AddLabel(score, "", fontSize, engine::TextAlignment::MiddleRight);
}

engine::Template& RowTemplate(engine::World& world, const char* name, float height, int fontSize) {
    auto& templates = world.System<engine::TemplateRegistry>();
    if (engine::Template* made = templates.Find(name)) return *made;
    return templates.Register(name, [height, fontSize](engine::GameObject& root) { BuildRow(root, height, fontSize); });
}

// One board's screen inside `area`: a header, the rows, the own row under them and the
// loading panel over it all. The rows come from the client when it starts.
Leaderboard& BuildBoard(engine::GameObject& area, const char* name, LeaderboardType type, float rowHeight,
                        int fontSize, bool header) {
    engine::GameObject& object = area.CreateChild(name);
    object.AddComponent<engine::UIRect>().Stretch();
    auto& board = object.AddComponent<Leaderboard>();
    board.leaderboardType = type;
    board.TextColor = k_LightText;
    board.evenEntriesColor = k_EvenRowColor;
    board.PlayerColor = k_OwnRowColor;

    const float headerHeight = header ? 30.0f : 0.0f;
    if (header) {
        engine::GameObject& top = object.CreateChild("Header");
        TopStrip(top, 0.0f, headerHeight);
        Label(top, "Number", "#", {0.0f, 0.5f}, {12.0f, 0.0f}, {58.0f, headerHeight}, 16,
              engine::TextAlignment::MiddleLeft, k_QuietText);
        Label(top, "Name", "Player", {0.0f, 0.5f}, {74.0f, 0.0f}, {200.0f, headerHeight}, 16,
              engine::TextAlignment::MiddleLeft, k_QuietText);
        Label(top, "Score", "Score", {1.0f, 0.5f}, {-12.0f, 0.0f}, {140.0f, headerHeight}, 16,
              engine::TextAlignment::MiddleRight, k_QuietText);
    }
    const float ownHeight = rowHeight + 4.0f;
    engine::GameObject& entries = object.CreateChild("Entries");
    Inset(entries, 0.0f, headerHeight, 0.0f, ownHeight + 8.0f);
    auto& list = entries.AddComponent<engine::VerticalList>();
    list.spacing = 2.0f;
    list.scrollable = true;
    board.entriesRoot = &entries;

    engine::GameObject& own = object.CreateChild("PlayerEntry");
    auto& ownRect = own.AddComponent<engine::UIRect>();
    ownRect.anchorMin = {0.0f, 0.0f};
    ownRect.anchorMax = {1.0f, 0.0f};
    ownRect.pivot = {0.5f, 0.0f};
    ownRect.sizeDelta = {0.0f, ownHeight};
    BuildRow(own, ownHeight, fontSize);
    own.GetComponent<engine::Image>()->color = k_OwnRowColor;
    own.GetComponent<engine::UIRect>()->sizeDelta = {0.0f, ownHeight};
    board.playerEntry = own.GetComponent<HighscoreUI>();
    own.SetActive(false);

    engine::GameObject& loading = object.CreateChild("LoadingPanel");
    loading.AddComponent<engine::UIRect>().Stretch();
    AddImage(loading, {0.05f, 0.06f, 0.1f, 0.85f});
    engine::GameObject& loadingLabel = loading.CreateChild("LoadingText");
    loadingLabel.AddComponent<engine::UIRect>().Stretch();
    board.loadingText = &AddLabel(loadingLabel, Leaderboard::k_LoadingText, 26, engine::TextAlignment::MiddleCenter);
    object.SetActive(false);
    return board;
}

engine::GameObject& FullScreenPanel(engine::GameObject& canvas, const char* name, glm::vec4 color) {
    engine::GameObject& panel = canvas.CreateChild(name);
    panel.AddComponent<engine::UIRect>().Stretch();
    AddImage(panel, color);
    return panel;
}

}  // namespace

LeaderboardScreens LeaderboardScreens::Build(engine::World& world, LeaderboardScreenServices services) {
    LeaderboardScreens screens;
    engine::GameObject& root = world.CreateObject("LeaderboardCanvas");
    root.AddComponent<engine::Canvas>().sortOrder = 10;
    screens.canvas = &root;

    // The board screen: title, tabs, the three boards in one place, and a way back.
    engine::GameObject& boards = FullScreenPanel(root, "Boards", k_PanelColor);
    screens.boardScreen = &boards;
    Label(boards, "Title", "Leaderboards", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    engine::GameObject& tabRow = boards.CreateChild("Tabs");
    TopStrip(tabRow, 92.0f, 54.0f, 20.0f);
    // On the canvas, which is always up: it starts with the scene rather than the first time
    // the board screen shows, which would undo the highlight of the tab that opened it.
    auto& tabs = root.AddComponent<HighlightLeaderBoardButton>();
    screens.tabs = &tabs;
    engine::Button& mainTab = AddButton(tabRow, "MainTab", "All time", {0.5f, 0.5f}, {-168.0f, 0.0f}, {160.0f, 50.0f},
                                        {1, 1, 1, 1}, k_DarkText);
    engine::Button& weekTab = AddButton(tabRow, "WeeklyTab", "Weekly", {0.5f, 0.5f}, {0.0f, 0.0f}, {160.0f, 50.0f},
                                        {1, 1, 1, 1}, k_DarkText);
    engine::Button& diamondTab = AddButton(tabRow, "DiamondTab", "Diamonds", {0.5f, 0.5f}, {168.0f, 0.0f},
                                           {160.0f, 50.0f}, {1, 1, 1, 1}, k_DarkText);
    tabs.mainBoardBtn = &mainTab;
    tabs.weekBoardBtn = &weekTab;
    tabs.diamondBoardBtn = &diamondTab;
    tabs.mainBtnImage = mainTab.GetComponent<engine::Image>();
    tabs.weekBtnImage = weekTab.GetComponent<engine::Image>();
    tabs.diamondBtnImage = diamondTab.GetComponent<engine::Image>();

    engine::GameObject& area = boards.CreateChild("BoardArea");
    Inset(area, 16.0f, 164.0f, 16.0f, 112.0f);
    AddImage(area, k_BoxColor);
    screens.mainBoard = &BuildBoard(area, "MainBoard", LeaderboardType::Main, 44.0f, 21, true);
    screens.weeklyBoard = &BuildBoard(area, "WeeklyBoard", LeaderboardType::Weekly, 44.0f, 21, true);
    screens.diamondBoard = &BuildBoard(area, "DiamondBoard", LeaderboardType::Diamond, 44.0f, 21, true);
    engine::Button& closeBoards = AddButton(boards, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f}, {240.0f, 62.0f},
                                            k_QuietButton);
    boards.SetActive(false);

    // The small board of the results screen: the top three of the all-time board and the
    // player's own place under them.
    engine::GameObject& mini = root.CreateChild("MiniBoard");
    screens.miniBoardScreen = &mini;
    mini.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 96.0f}, {496.0f, 330.0f});
    AddImage(mini, k_PanelColor);
    Label(mini, "Title", "Best runs", {0.5f, 1.0f}, {0.0f, -10.0f}, {460.0f, 40.0f}, 24);
    engine::GameObject& miniArea = mini.CreateChild("BoardArea");
    Inset(miniArea, 12.0f, 56.0f, 12.0f, 82.0f);
    screens.miniBoard = &BuildBoard(miniArea, "Board", LeaderboardType::Main, 40.0f, 19, false);
    screens.miniBoardEvents = &mini.AddComponent<MiniLeaderboard>();
    engine::Button& allBoards = AddButton(mini, "AllBoards", "All boards", {0.5f, 0.0f}, {-112.0f, 14.0f},
                                          {210.0f, 54.0f});
    engine::Button& closeMini = AddButton(mini, "Close", "Close", {0.5f, 0.0f}, {112.0f, 14.0f}, {210.0f, 54.0f},
                                          k_QuietButton);
    mini.SetActive(false);

    // The account screen: the public name (read only) and the private contact details.
    engine::GameObject& account = FullScreenPanel(root, "Account", k_PanelColor);
    screens.accountScreen = &account;
    Label(account, "Title", "Account", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    auto& credentials = account.AddComponent<EditCredential>();
    credentials.authentication = services.authentication;
    credentials.inputUsername = &AddField(account, "DisplayName", "Name on the leaderboards", 110.0f);
    credentials.inputEmail = &AddField(account, "Email", "E-mail (private)", 200.0f, "you@example.com");
    credentials.inputInstagram = &AddField(account, "Instagram", "Instagram (private)", 290.0f, "your handle");
    credentials.inputEmail->SetContentType(engine::InputField::ContentType::EmailAddress);
    credentials.statusMsg = &AddStatus(account, "Status", 384.0f);
    credentials.btnSaveCredit = &AddButton(account, "Save", "Save", {0.5f, 1.0f}, {0.0f, -456.0f}, {300.0f, 62.0f});
    engine::Button& toPassword = AddButton(account, "ChangePassword", "Change password", {0.5f, 1.0f},
                                           {0.0f, -536.0f}, {300.0f, 62.0f}, k_QuietButton);
    engine::Button& closeAccount = AddButton(account, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f}, {240.0f, 62.0f},
                                             k_QuietButton);
    screens.credentials = &credentials;
    account.SetActive(false);

    // The password screen, over the account screen.
    engine::GameObject& passwordPanel = FullScreenPanel(root, "Password", {k_PanelColor.r, k_PanelColor.g, k_PanelColor.b, 1.0f});
    screens.passwordScreen = &passwordPanel;
    Label(passwordPanel, "Title", "Password", {0.5f, 1.0f}, {0.0f, -22.0f}, {500.0f, 56.0f}, 34);
    auto& password = passwordPanel.AddComponent<EditAccountPassword>();
    password.authentication = services.authentication;
    password.inputUsername = &AddField(passwordPanel, "Username", "Username", 110.0f);
    password.inputCurrentPassword = &AddField(passwordPanel, "CurrentPassword", "Current password", 200.0f);
    password.inputCurrentPassword->SetContentType(engine::InputField::ContentType::Password);
    password.inputNewPassword = &AddField(passwordPanel, "NewPassword", "New password", 290.0f,
                                          "8 to 30 characters");
    password.inputNewPassword->SetContentType(engine::InputField::ContentType::Password);
    engine::GameObject& idCaption = passwordPanel.CreateChild("PlayerIDLabel");
    TopStrip(idCaption, 378.0f, 22.0f, 30.0f);
    AddLabel(idCaption, "Player ID", 15, engine::TextAlignment::MiddleLeft, k_QuietText);
    engine::GameObject& idObject = passwordPanel.CreateChild("PlayerID");
    TopStrip(idObject, 398.0f, 24.0f, 30.0f);
    password.txtPlayerID = &AddLabel(idObject, "", 15, engine::TextAlignment::MiddleLeft, k_QuietText);
    password.statusMsg = &AddStatus(passwordPanel, "Status", 428.0f);
    password.btnSaveCredit = &AddButton(passwordPanel, "Save", "Save", {0.5f, 1.0f}, {0.0f, -496.0f},
                                        {300.0f, 62.0f});
    engine::Button& closePassword = AddButton(passwordPanel, "Close", "Close", {0.5f, 0.0f}, {0.0f, 32.0f},
                                              {240.0f, 62.0f}, k_QuietButton);
    screens.password = &password;
    passwordPanel.SetActive(false);

    // The name entry: a box over the dimmed game.
    engine::GameObject& nameBackdrop = FullScreenPanel(root, "NameEntry", k_Backdrop);
    screens.nameEntryScreen = &nameBackdrop;
    engine::GameObject& box = nameBackdrop.CreateChild("Box");
    box.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {500.0f, 640.0f});
    AddImage(box, k_BoxColor);
    Label(box, "Title", "Your name on the boards", {0.5f, 1.0f}, {0.0f, -18.0f}, {460.0f, 46.0f}, 28);
    engine::Text& note = Label(box, "Note", "Everyone sees your name. Your e-mail and Instagram stay private.",
                               {0.5f, 1.0f}, {0.0f, -66.0f}, {440.0f, 48.0f}, 16,
                               engine::TextAlignment::MiddleCenter, k_QuietText);
    note.wrap = true;
    auto& nameEntry = root.AddComponent<AddUserName>();
    nameEntry.authentication = services.authentication;
    nameEntry.canvas_ = &nameBackdrop;
    nameEntry.nameInput = &AddField(box, "Name", "Name", 126.0f, "3 to 15 characters");
    nameEntry.emailInput = &AddField(box, "Email", "E-mail", 216.0f, "you@example.com");
    nameEntry.emailInput->SetContentType(engine::InputField::ContentType::EmailAddress);
    nameEntry.instagramInput = &AddField(box, "Instagram", "Instagram", 306.0f, "your handle");
    nameEntry.statusMsg = &AddStatus(box, "Status", 394.0f);
    engine::GameObject& loadingObject = box.CreateChild("Loading");
    TopStrip(loadingObject, 394.0f, 56.0f, 30.0f);
    nameEntry.loadingText = &AddLabel(loadingObject, Leaderboard::k_LoadingText, 20, engine::TextAlignment::MiddleCenter);
    loadingObject.SetActive(false);
    nameEntry.submitBtn = &AddButton(box, "Submit", "Submit", {0.5f, 0.0f}, {0.0f, 96.0f}, {300.0f, 62.0f});
    // Not now: the panel goes and the game goes on; it comes back the next time.
    engine::Button& later = AddButton(box, "Later", "Later", {0.5f, 0.0f}, {0.0f, 22.0f}, {300.0f, 56.0f},
                                      k_QuietButton);
    screens.nameEntry = &nameEntry;
    nameBackdrop.SetActive(false);

    // The client last, so the containers it fills stand when it starts.
    engine::GameObject& clientObject = world.CreateObject("LeaderboardManager");
    auto& client = clientObject.AddComponent<LeaderboardManager>();
    client.leaderboards = services.leaderboards;
    client.authentication = services.authentication;
    client.mainBoardContainer = screens.mainBoard->entriesRoot;
    client.weeklyBoardContainer = screens.weeklyBoard->entriesRoot;
    client.diamondBoardContainer = screens.diamondBoard->entriesRoot;
    client.miniBoardContainer = screens.miniBoard->entriesRoot;
    client.boardRowTemplate = &RowTemplate(world, k_BoardRowName, 44.0f, 21);
    client.miniBoardRowTemplate = &RowTemplate(world, k_MiniRowName, 40.0f, 19);
    client.inputNameUIPanel = &nameBackdrop;
    client.userNamePanel = &nameEntry;
    screens.client = &client;

    // Each tab opens its own board; the tabs component highlights it.
    const LeaderboardScreens wired = screens;
    mainTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Main); });
    weekTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Weekly); });
    diamondTab.onClick.AddListener([wired] { wired.OpenBoard(LeaderboardType::Diamond); });
    closeBoards.onClick.AddListener([wired] { wired.CloseBoards(); });
    allBoards.onClick.AddListener([wired] {
        wired.CloseMiniBoard();
        wired.OpenBoards();
    });
    closeMini.onClick.AddListener([wired] { wired.CloseMiniBoard(); });
    toPassword.onClick.AddListener([wired] { wired.OpenPassword(); });
    closeAccount.onClick.AddListener([wired] {
        if (engine::GameObject* screen = wired.accountScreen.Get()) screen->SetActive(false);
    });
    closePassword.onClick.AddListener([wired] {
        if (engine::GameObject* screen = wired.passwordScreen.Get()) screen->SetActive(false);
    });
    nameEntry.submitBtn->onClick.AddListener([wired] {
        if (AddUserName* panel = wired.nameEntry.Get()) panel->OnSubmitBtn();
    });
    later.onClick.AddListener([wired] {
        if (AddUserName* panel = wired.nameEntry.Get()) panel->CloseInputPanel();
        engine::Time::SetTimeScale(1.0f);
    });
    return screens;
}

void LeaderboardScreens::OpenBoards() const { OpenBoard(LeaderboardType::Main); }

void LeaderboardScreens::OpenBoard(LeaderboardType type) const {
    if (engine::GameObject* screen = boardScreen.Get()) screen->SetActive(true);
    for (const auto* board : {&mainBoard, &weeklyBoard, &diamondBoard}) {
        Leaderboard* screen = board->Get();
        if (!screen) continue;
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

void LeaderboardScreens::CloseBoards() const {
    if (engine::GameObject* screen = boardScreen.Get()) screen->SetActive(false);
}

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

void LeaderboardScreens::OpenPassword() const {
    if (engine::GameObject* screen = passwordScreen.Get()) screen->SetActive(true);
}

void LeaderboardScreens::OpenNameEntry() const {
    AddUserName* panel = nameEntry.Get();
    if (!panel) return;
    panel->RestFields();
    if (engine::GameObject* screen = nameEntryScreen.Get()) screen->SetActive(true);
    if (engine::Button* submit = panel->submitBtn.Get()) submit->gameObject().SetActive(true);
    engine::Time::SetTimeScale(0.0f);
}

bool LeaderboardScreens::AnyOpen() const {
    for (const auto* screen : {&boardScreen, &miniBoardScreen, &accountScreen, &passwordScreen, &nameEntryScreen})
        if (engine::GameObject* object = screen->Get(); object && object->activeSelf()) return true;
    return false;
}

}  // namespace game::scenes
