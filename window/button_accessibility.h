#pragma once

// Makes screen readers announce each picture button as a button named by its hint, whose
// "press" action performs the button's release action. Call once, after the application
// object exists.
void installPictureButtonAccessibility();
