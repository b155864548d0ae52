#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace game {

// The three tabs of the board screen: the chosen one at full strength, the other two at half.
// The tabs only highlight; the screen's assembly binds each one to its board's screen too.
class HighlightLeaderBoardButton : public engine::Component {
public:
    static constexpr float k_DimmedAlpha = 0.5f;

    void OnMainBtnClick();
    void OnWeekBtnClick();
    void OnDiamondBtnClick();

    // Configuration.
    engine::Handle<engine::Button> mainBoardBtn;
    engine::Handle<engine::Button> weekBoardBtn;
    engine::Handle<engine::Button> diamondBoardBtn;
    engine::Handle<engine::Image> mainBtnImage;
    engine::Handle<engine::Image> weekBtnImage;
    engine::Handle<engine::Image> diamondBtnImage;

protected:
    void OnStart() override;

private:
    void Highlight(const engine::Handle<engine::Image>& chosen);
};

}  // namespace game
