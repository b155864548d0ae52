/*
 * Builds the settings popup, its deletion confirmation and the terms screen out of ScreenBuilder
 * pieces, and wires their controls to the components that act on them. A tap or a slider move runs
 * a small listener, which looks its component up through a handle and calls one method on it.
 * Build makes the settings first, then the confirmation they point to, and returns handles to
 * both. AddOpenButton and OpenSettings work from those handles, so they belong after Build. The
 * terms screen stands apart and shares nothing with the popups.
 */
#include "game/scenes/SettingsScreens.h"

#include <fstream>
#include <sstream>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/content/ContentLoader.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

// Widths are chosen for a canvas 540 wide: this card leaves 30 free on either side, and the
// sliders of 400 leave 40 on either side within it.
constexpr glm::vec2 k_SettingsCard{480.0f, 720.0f};
constexpr glm::vec2 k_ConfirmCard{470.0f, 420.0f};
constexpr float k_SliderWidth = 400.0f;
constexpr float k_SliderHeight = 56.0f;

// One volume row: its caption and the slider under it, `top` below the card's top edge.
engine::Slider& VolumeRow(engine::GameObject& card, const char* name, const char* caption, float top) {
    // The caption's object is named after its slider, so "MusicSlider" gets "MusicSliderLabel"
    // beside it on the card.
    ScreenBuilder::Label(card, (std::string(name) + "Label").c_str(), caption, {0.5f, 1.0f}, {0.0f, -top},
                         {k_SliderWidth, 30.0f}, 21, engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
    // The slider is placed 46 below its caption's position. For top 200 the caption is at -200 and
    // the slider at -246, ahead of the next row's caption at -300.
    return ScreenBuilder::AddSlider(card, name, {0.5f, 1.0f}, {0.0f, -top - 46.0f}, {k_SliderWidth, k_SliderHeight});
}

}  // namespace

SettingsScreens SettingsScreens::Build(engine::GameObject& parent, DataDeleteConfirmation::Owner loadout,
                                       std::shared_ptr<engine::AudioMixer> mixer) {
    SettingsScreens screens;

    engine::GameObject* card = &ScreenBuilder::Popup(parent, "SettingPopup", k_SettingsCard);
    // The component goes on the cover, not on the card, so that switching its object on or off
    // takes the shade and the card together.
    engine::GameObject& popup = *card->parent();
    auto& settings = popup.AddComponent<SettingPopup>();
    settings.mixer = std::move(mixer);
    settings.loadoutState = std::move(loadout);
    ScreenBuilder::Label(*card, "Title", "Settings", {0.5f, 1.0f}, {0.0f, -44.0f}, {400.0f, 56.0f}, 34);
    engine::Slider& master = VolumeRow(*card, "MasterSlider", "Volume", 100.0f);
    engine::Slider& music = VolumeRow(*card, "MusicSlider", "Music", 200.0f);
    engine::Slider& effects = VolumeRow(*card, "MasterSFXSlider", "Sound effects", 300.0f);
    settings.masterSlider = &master;
    settings.musicSlider = &music;
    settings.masterSFXSlider = &effects;
    // The listeners outlive this function, so they capture a handle by value rather than a
    // reference to the local. Each one checks Get() when it fires and does nothing if the popup is
    // no longer there.
    engine::Handle<SettingPopup> handle(&settings);
    master.onValueChanged.AddListener([handle](float value) {
        if (SettingPopup* popupNow = handle.Get()) popupNow->MasterVolumeChangeValue(value);
    });
    music.onValueChanged.AddListener([handle](float value) {
        if (SettingPopup* popupNow = handle.Get()) popupNow->MusicVolumeChangeValue(value);
    });
    effects.onValueChanged.AddListener([handle](float value) {
        if (SettingPopup* popupNow = handle.Get()) popupNow->MasterSFXVolumeChangeValue(value);
    });
    engine::Button& ghost = ScreenBuilder::AddButton(*card, "GhostToggle", SettingPopup::k_GhostOnLabel, {0.5f, 1.0f},
                                                     {0.0f, -424.0f}, {400.0f, 56.0f}, ScreenBuilder::k_QuietButton);
    // Brings the caption from AddButton's 22 down to 21, the size of the volume captions above it.
    if (auto* caption = ghost.gameObject().GetComponentInChildren<engine::Text>(true)) caption->fontSize = 21;
    settings.ghostButton = &ghost;
    ghost.onClick.AddListener([handle] {
        if (SettingPopup* popupNow = handle.Get()) popupNow->ToggleGhost();
    });
    // The two lower buttons are anchored to the card's bottom edge and count upwards, unlike the
    // rows above. At 150 and 60, each 64 high, they keep a gap of 26. A taller card would widen
    // the space between the rows and these buttons, not move them off its bottom edge.
    ScreenBuilder::AddButton(*card, "DeleteData", "Delete my data", {0.5f, 0.0f}, {0.0f, 150.0f}, {400.0f, 64.0f},
                             ScreenBuilder::k_DangerButton)
        .onClick.AddListener([handle] {
            if (SettingPopup* popupNow = handle.Get()) popupNow->DeleteData();
        });
    ScreenBuilder::AddButton(*card, "Close", "Close", {0.5f, 0.0f}, {0.0f, 60.0f}, {400.0f, 64.0f})
        .onClick.AddListener([handle] {
            if (SettingPopup* popupNow = handle.Get()) popupNow->Close();
        });

    // The confirmation, over the settings.
    engine::GameObject* confirmCard = &ScreenBuilder::Popup(parent, "DataDeleteConfirmation", k_ConfirmCard);
    engine::GameObject& confirmObject = *confirmCard->parent();
    auto& confirmation = confirmObject.AddComponent<DataDeleteConfirmation>();
    // The settings get their link to the confirmation only here, because it did not exist when
    // their other fields were filled in.
    settings.confirmationPopup = &confirmation;
    ScreenBuilder::Label(*confirmCard, "Title", "Delete your data?", {0.5f, 1.0f}, {0.0f, -44.0f}, {420.0f, 56.0f}, 30);
    engine::Text& message = ScreenBuilder::Label(
        *confirmCard, "Message",
        "Your diamonds, premium, characters, themes, power-ups and missions go back to the start. "
        "Your name, contact details, accepted terms and volume settings stay.",
        {0.5f, 1.0f}, {0.0f, -115.0f}, {420.0f, 160.0f}, 19, engine::TextAlignment::MiddleCenter);
    // The message is far longer than one line of the 420-wide box, so it has to break into
    // several.
    message.wrap = true;
    engine::Handle<DataDeleteConfirmation> confirmHandle(&confirmation);
    // The pair is centred by its offsets: 190 wide at -105 and 105, the buttons cover -200 to -10
    // and 10 to 200, which leaves 20 between them.
    ScreenBuilder::AddButton(*confirmCard, "Confirm", "Delete", {0.5f, 0.0f}, {-105.0f, 60.0f}, {190.0f, 64.0f},
                             ScreenBuilder::k_DangerButton)
        .onClick.AddListener([confirmHandle] {
            if (DataDeleteConfirmation* now = confirmHandle.Get()) now->Confirm();
        });
    ScreenBuilder::AddButton(*confirmCard, "Deny", "Keep my data", {0.5f, 0.0f}, {105.0f, 60.0f}, {190.0f, 64.0f},
                             ScreenBuilder::k_QuietButton)
        .onClick.AddListener([confirmHandle] {
            if (DataDeleteConfirmation* now = confirmHandle.Get()) now->Deny();
        });

    // Both covers are hidden once everything is wired. The handles returned below still refer to
    // them, and OpenSettings goes through the first one.
    popup.SetActive(false);
    confirmObject.SetActive(false);
    screens.settings = handle;
    screens.confirmation = confirmHandle;
    return screens;
}

engine::Button& SettingsScreens::AddOpenButton(engine::GameObject& parent, glm::vec2 anchor, glm::vec2 position) const {
    engine::Button& button = ScreenBuilder::AddButton(parent, "SettingsButton", "Settings", anchor, position,
                                                      {150.0f, 56.0f}, ScreenBuilder::k_QuietButton);
    // The listener holds its own copy of this object, both handles included, so the caller's
    // SettingsScreens may go out of scope while the button lives on. The copy is taken now:
    // handles assigned later do not reach the button, so call this on what Build returned.
    button.onClick.AddListener([screens = *this] { screens.OpenSettings(); });
    return button;
}

void SettingsScreens::OpenSettings() const {
    if (SettingPopup* popup = settings.Get()) popup->Open();
}

std::string SettingsScreens::TermsText() {
    // Binary mode keeps the file's line ends as they are. If the file can't be opened, nothing is
    // written into the text, so a missing file and an empty one both end in the fallback sentence.
    // The file is read again on every call.
    std::ifstream file(content::ContentLoader::DefaultFolder() + "/terms.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string terms = text.str();
    // Without the file the screen still says what accepting means.
    return terms.empty() ? "By playing Tarnwick you accept its terms of use." : terms;
}

// Unlike the popups, this screen is left active when it is built. The terms are read once, here,
// so a later change to the file does not show on a screen that already exists.
LicenceDisplayer& SettingsScreens::BuildTerms(engine::GameObject& parent) {
    engine::GameObject& screen = parent.CreateChild("Terms");
    screen.AddComponent<engine::UIRect>().Stretch();
    ScreenBuilder::AddImage(screen, ScreenBuilder::k_PanelColor);  // opaque: nothing behind it reads or takes taps
    auto& licence = screen.AddComponent<LicenceDisplayer>();
    ScreenBuilder::Label(screen, "Title", "Terms of use", {0.5f, 1.0f}, {0.0f, -50.0f}, {480.0f, 60.0f}, 34);
    engine::Text& body = ScreenBuilder::Label(screen, "Text", TermsText(), {0.5f, 1.0f}, {0.0f, -130.0f},
                                              {480.0f, 640.0f}, 17, engine::TextAlignment::UpperLeft);
    body.wrap = true;
    // As with the popups, the two buttons reach the component through a handle, and a tap does
    // nothing once it is gone.
    engine::Handle<LicenceDisplayer> handle(&licence);
    ScreenBuilder::AddButton(screen, "Accept", "Accept", {0.5f, 0.0f}, {-110.0f, 70.0f}, {200.0f, 68.0f})
        .onClick.AddListener([handle] {
            if (LicenceDisplayer* now = handle.Get()) now->Accepted();
        });
    // Accept and Refuse mirror each other around the middle: 200 wide at -110 and 110, they leave
    // 20 between them.
    ScreenBuilder::AddButton(screen, "Refuse", "Refuse", {0.5f, 0.0f}, {110.0f, 70.0f}, {200.0f, 68.0f},
                             ScreenBuilder::k_QuietButton)
        .onClick.AddListener([handle] {
            if (LicenceDisplayer* now = handle.Get()) now->Refuse();
        });
    return licence;
}

}  // namespace game::scenes
