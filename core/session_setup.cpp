// Session naming and the location; what the user typed is taken exactly as typed.
#include "core/itc_mod.h"
#include "platform/runtime/scene.h"

namespace keldrim {

// Runs two small dialogs, one for the session name and one for the location. Opening the session
// menu blanks the three word labels and disables the start button, which stays disabled until
// SetSession runs. Both ways of closing that menu end in SetSession, so the name is taken either
// way. The location dialog differs: only SetLocation copies the typed text, and locationUp records
// whether its menu is open.
void ITCmod::NewSession() {
  sessionTextscreen->SetColor(Color::Yellow());
  sessionTextscreen->SetText("NEW SESSION\n\n<size=43>Choose a session name below:</size>");
  start->SetInteractable(false);
  ITC1->SetText("");
  ITC2->SetText("");
  ITC3->SetText("");
  sessionMenu->Show();
  sessionBtn->Hide();
  sessionBtnOff->Show();
}

void ITCmod::SetSession() {
  sessionName = sessionText->Text();
  sessionTextscreen->SetColor(Color::Blue());
  sessionTextscreen->SetText("KELDRIM\nITC");
  versionText->Show();
  sText->SetText(sessionName);
  sessionMenu->Hide();
  start->SetInteractable(true);
  sessionBtnOff->Hide();
  sessionBtn->Show();
}

void ITCmod::HideSession() {
  sessionBtn->Show();
  sessionBtnOff->Hide();
  sessionMenu->Hide();
  // Closing the menu also commits the text in the field as the session name. This call is what
  // enables the start button again after NewSession disabled it.
  SetSession();
}

void ITCmod::NewLocation() {
  // A repeated click does nothing while the menu is up. Both closing methods clear the flag,
  // without which the menu could not be opened again.
  if (locationUp) return;
  locationUp = true;
  locationMenu->Show();
}

void ITCmod::SetLocation() {
  locationText->SetText(locationInput->Text());
  locationMenu->Hide();
  locationUp = false;
}

// Closes the menu without touching locationText, so the previously set location stays on display.
void ITCmod::HideLocation() {
  locationMenu->Hide();
  locationUp = false;
}

}  // namespace keldrim
