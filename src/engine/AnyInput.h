#pragma once
// "Is the user doing anything?" for idle timers: keys and pointer buttons held now.

namespace engine::Input {

bool anyKey();  // some key or pointer button is held in this frame

}  // namespace engine::Input
