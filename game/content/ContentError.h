#pragma once

#include "engine/animation/ContentError.h"

namespace game::content {

// Broken authored data: the message names the file and the field, such as
// "themes/Day/theme.json: zones[1].segments: a zone needs at least one segment template".
using ContentError = engine::ContentError;

}  // namespace game::content
