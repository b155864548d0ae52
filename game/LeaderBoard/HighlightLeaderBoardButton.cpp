/*
 * Three click handlers pass their own tab's image to Highlight, which repaints the whole set, so
 * one call both lights the new tab and dims the old one. The main tab starts lit.
 */
#include "game/LeaderBoard/HighlightLeaderBoardButton.h"

namespace game {

void HighlightLeaderBoardButton::OnStart() {
    OnMainBtnClick();
    if (engine::Button* button = mainBoardBtn.Get()) button->onClick.AddListener([this] { OnMainBtnClick(); });
    if (engine::Button* button = weekBoardBtn.Get()) button->onClick.AddListener([this] { OnWeekBtnClick(); });
    if (engine::Button* button = diamondBoardBtn.Get()) button->onClick.AddListener([this] { OnDiamondBtnClick(); });
}

void HighlightLeaderBoardButton::OnMainBtnClick() { Highlight(mainBtnImage); }
void HighlightLeaderBoardButton::OnWeekBtnClick() { Highlight(weekBtnImage); }
void HighlightLeaderBoardButton::OnDiamondBtnClick() { Highlight(diamondBtnImage); }

void HighlightLeaderBoardButton::Highlight(const engine::Handle<engine::Image>& chosen) {
    // Tabs are told apart by address, so `chosen` must be one of these members, not a copy.
    for (const auto* tab : {&mainBtnImage, &weekBtnImage, &diamondBtnImage})
        if (engine::Image* image = tab->Get()) image->color = {1.0f, 1.0f, 1.0f, tab == &chosen ? 1.0f : k_DimmedAlpha};
}

}  // namespace game
