/*
 * Builds the missions popup: a shaded full-screen panel with a titled box, a scrolling list and a
 * Close button. The rows are not created here. Two builder functions describe them, a mission and
 * an empty slot, and are registered as named templates that MissionUI receives along with the list
 * object to fill. Opening and closing go through MissionUI by way of a handle, so callers don't
 * switch the panel themselves.
 */
#include "game/scenes/MissionScreens.h"

#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/VerticalList.h"
#include "game/UI/AdsForMission.h"
#include "game/UI/MissionEntry.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

// Shared by both kinds of row, so a mission and an empty slot take the same space in the list. The
// offsets inside the rows are fixed numbers chosen for this height; changing it means checking
// them too.
constexpr float k_RowHeight = 150.0f;
constexpr glm::vec4 k_PanelColor{0.07f, 0.09f, 0.14f, 0.98f};
constexpr glm::vec4 k_RowColor{0.11f, 0.14f, 0.21f, 1.0f};
constexpr glm::vec4 k_DoneColor{0.12f, 0.42f, 0.24f, 1.0f};
constexpr glm::vec4 k_RewardColor{0.98f, 0.78f, 0.25f, 1.0f};

// One mission: the description over its progress on the left, the reward or the claim button
// on the right.
void BuildEntry(engine::GameObject& root) {
    root.AddComponent<engine::UIRect>().sizeDelta = {0.0f, k_RowHeight};
    auto& entry = root.AddComponent<MissionEntry>();
    // The image starts in the not-completed colour; the entry holds both colours and the image, so
    // it can tint the row.
    entry.background = &ScreenBuilder::AddImage(root, k_RowColor);
    entry.background->raycastTarget = false;
    entry.notCompletedColor = k_RowColor;
    entry.completedColor = k_DoneColor;

    engine::GameObject& desc = root.CreateChild("Description");
    // The inset of 150 on the right keeps the text clear of the reward column, which is 124 wide
    // and 16 from the edge, 140 in all.
    ScreenBuilder::Inset(desc, 18.0f, 14.0f, 150.0f, 58.0f);
    auto& descText = ScreenBuilder::AddLabel(desc, "", 22, engine::TextAlignment::UpperLeft);
    descText.truncate = true;
    entry.descText = &descText;

    engine::GameObject& progress = root.CreateChild("Progress");
    progress.AddComponent<engine::UIRect>().Place({0.0f, 0.0f}, {18.0f, 14.0f}, {300.0f, 36.0f});
    auto& progressText = ScreenBuilder::AddLabel(progress, "", 20, engine::TextAlignment::MiddleLeft,
                                                 ScreenBuilder::k_QuietText);
    progressText.wrap = false;
    progressText.truncate = true;
    entry.progressText = &progressText;

    engine::GameObject& reward = root.CreateChild("Reward");
    // The reward at the top right, the claim button under it: a complete row shows both.
    reward.AddComponent<engine::UIRect>().Place({1.0f, 1.0f}, {-16.0f, -12.0f}, {124.0f, 52.0f});
    // The image takes 48 on the left and the amount 70 on the right of the 124 wide reward, which
    // leaves 6 between them.
    engine::GameObject& gem = reward.CreateChild("RewardImage");
    gem.AddComponent<engine::UIRect>().Place({0.0f, 0.5f}, {0.0f, 0.0f}, {48.0f, 48.0f});
    auto& gemImage = ScreenBuilder::AddImage(gem, k_RewardColor);
    gemImage.sprite = "premium";
    gemImage.raycastTarget = false;
    entry.RewardImage = &gemImage;
    engine::GameObject& amount = reward.CreateChild("RewardText");
    amount.AddComponent<engine::UIRect>().Place({1.0f, 0.5f}, {0.0f, 0.0f}, {70.0f, 52.0f});
    auto& rewardText = ScreenBuilder::AddLabel(amount, "", 28, engine::TextAlignment::MiddleRight, k_RewardColor);
    rewardText.wrap = false;
    entry.rewardText = &rewardText;

    // The reward ends 12 + 52 = 64 below the row's top; this button reaches 14 + 60 = 74 up from
    // the bottom, so it starts 76 below the top of a 150 high row. The two stay 12 apart.
    entry.claimButton = &ScreenBuilder::AddButton(root, "Claim", "Claim", {1.0f, 0.0f}, {-16.0f, 14.0f}, {124.0f, 60.0f});
}

// A slot without a mission: a quiet line in place of the row (its offer stays hidden).
void BuildEmptySlot(engine::GameObject& root) {
    root.AddComponent<engine::UIRect>().sizeDelta = {0.0f, k_RowHeight};
    ScreenBuilder::AddImage(root, {1.0f, 1.0f, 1.0f, 0.05f}).raycastTarget = false;
    auto& slot = root.AddComponent<AdsForMission>();
    ScreenBuilder::Label(root, "Waiting", "A new mission is on its way", {0.5f, 0.5f}, {0.0f, 0.0f}, {440.0f, 40.0f},
                         20, engine::TextAlignment::MiddleCenter, ScreenBuilder::k_QuietText);
    // Only the offer's text and button are handed to the slot component; the waiting line above is
    // not.
    slot.newMissionText = &ScreenBuilder::Label(root, "NewMission", "Watch an ad for a new mission", {0.5f, 1.0f},
                                                {0.0f, -16.0f}, {440.0f, 36.0f}, 18);
    slot.adsButton = &ScreenBuilder::AddButton(root, "Watch", "Watch", {0.5f, 0.0f}, {0.0f, 14.0f}, {160.0f, 56.0f});
}

// Finds the template by name before registering it, so building the screens again in a world that
// already has it reuses the first one. In that case the builder passed in is ignored.
engine::Template& Registered(engine::World& world, const char* name, engine::Template::Builder builder) {
    auto& templates = world.System<engine::TemplateRegistry>();
    if (engine::Template* made = templates.Find(name)) return *made;
    return templates.Register(name, std::move(builder));
}

}  // namespace

MissionScreens MissionScreens::Build(engine::World& world) {
    MissionScreens screens;
    engine::GameObject& root = world.CreateObject("MissionCanvas");
    root.AddComponent<engine::Canvas>().sortOrder = 8;  // over the loadout and results, under the boards
    screens.canvas = &root;

    // The shade, the box and the MissionUI component all hang on this one object, so deactivating
    // it hides the whole popup.
    engine::GameObject& panel = root.CreateChild("MissionPopup");
    panel.AddComponent<engine::UIRect>().Stretch();
    ScreenBuilder::AddImage(panel, ScreenBuilder::k_Shade);
    screens.panel = &panel;

    engine::GameObject& box = panel.CreateChild("Box");
    box.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {508.0f, 700.0f});
    ScreenBuilder::AddImage(box, k_PanelColor);
    ScreenBuilder::Label(box, "Title", "Missions", {0.5f, 1.0f}, {0.0f, -16.0f}, {460.0f, 56.0f}, 34);

    engine::GameObject& place = box.CreateChild("MissionPlace");
    // Leaves room for the title, which ends 72 below the top, and for Close, which reaches 86 up
    // from the bottom. The list gets 700 - 88 - 104 = 508 of height: three rows with their spacing
    // need 474 and fit, four need 636 and have to scroll.
    ScreenBuilder::Inset(place, 14.0f, 88.0f, 14.0f, 104.0f);
    auto& list = place.AddComponent<engine::VerticalList>();
    list.spacing = 12.0f;
    list.scrollable = true;

    auto& popup = panel.AddComponent<MissionUI>();
    popup.missionPlace = &place;
    popup.missionEntryPrefab = &Registered(world, k_EntryTemplateName, BuildEntry);
    popup.addMissionButtonPrefab = &Registered(world, k_EmptySlotTemplateName, BuildEmptySlot);
    screens.popup = &popup;

    screens.closeButton = &ScreenBuilder::AddButton(box, "Close", "Close", {0.5f, 0.0f}, {0.0f, 22.0f}, {220.0f, 64.0f},
                                                   ScreenBuilder::k_QuietButton);
    // The listener holds a handle, so it does nothing if the popup no longer exists when Close is
    // pressed.
    engine::Handle<MissionUI> handle(&popup);
    screens.closeButton->onClick.AddListener([handle] {
        if (MissionUI* ui = handle.Get()) ui->Close();
    });
    // Done last, after MissionUI has its list and templates; the handles in the result refer to
    // the inactive objects.
    panel.SetActive(false);
    return screens;
}

// Does nothing when the popup is gone, so a copy of this struct may outlive the canvas.
void MissionScreens::Open() const {
    if (MissionUI* ui = popup.Get()) ui->CallOpen();
}

void MissionScreens::Close() const {
    if (MissionUI* ui = popup.Get()) ui->Close();
}

}  // namespace game::scenes
