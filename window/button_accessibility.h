#pragma once

// Makes screen readers announce each picture button as a button, named by its accessible
// name (the hint when it has none) and described by its hint, whose "press" action performs
// the button's release action, and which a lit button shows as pressed (checked); and the
// note window as a frame named by its title. Call once, after the application object exists.
void installPictureButtonAccessibility();
