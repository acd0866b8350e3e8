#pragma once
// The post-processing profile the settings menu switches: the engine's own
// (platform/engine/presentation/post_processing.h), named here for the game.

#include "platform/engine/presentation/post_processing.h"

namespace game {

using engine::PostProcessEffect;
using engine::PostProcessProfile;

}  // namespace game
