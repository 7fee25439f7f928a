// The history: records in memory (text and journal), the history text, its store key and
// clearing.
#include <string>

#include "core/itc_mod.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

namespace {
constexpr std::string_view kHistoryKey = kHistoryStoreKey;
}  // namespace

void ITCmod::AddText() {
  ++historyCount;
  if (history.empty()) {
    Log::Warning("ITCmod: AddText without a record; the history text is left as it is");
    return;
  }
  // Appending keeps the cost per record independent of the length of the text.
  const std::string& record = history.back();
  std::string piece;
  piece.reserve(record.size() + 1);
  piece += record;
  piece += '\n';
  historyText->Append(piece);
}

void ITCmod::SaveSession() { Svc().store->SetString(kHistoryKey, historyText->Text()); }

void ITCmod::LoadSession() { historyText->SetText(Svc().store->GetString(kHistoryKey, "")); }

void ITCmod::ClickedClear() {
  if (clearUp) {
    clearUp = false;
    clearMenu->Hide();
  } else {
    clearUp = true;
    clearMenu->Show();
  }
}

void ITCmod::ClearHistory() {
  historyText->SetText("");
  history.clear();
  journal.Clear();
  clearMenu->Hide();
  clearUp = false;
  // A clear the user confirmed holds across a restart, not only until the next power-off.
  SaveSession();
}

}  // namespace keldrim
