#pragma once
// The page around the web build (tools/web/index.html, page.js): what the app asks of it
// and what it tells the app. Everything here runs on the main thread, never blocks, and
// does nothing outside a browser.
#include <filesystem>
#include <string>
#include <vector>

namespace keldrim::web {

// What became of the browser storage the page mounted before main (IndexedDB under
// emscripten's IDBFS at the data folder).
enum class StorageState {
  Saved,     // files persist across reloads
  Refused,   // the browser refused IndexedDB (private mode, blocked, quota): memory only
  OtherTab,  // another tab of the app holds the store: this one does not write it
};
StorageState Storage();
// Writes the files to IndexedDB soon (at most one write under way; one more queued).
void SyncStorage();

// The page's query as command-line words ("--seed=7"), only the options that make sense in
// a browser; `ignored` gets the names of the others.
std::vector<std::string> QueryArguments(std::vector<std::string>* ignored);

// The drawable size in device pixels of the panel's area (the viewport less safe areas).
void DrawableSize(int& width, int& height);
// Sizes the canvas element on the page to `width` x `height` device pixels.
void FitCanvas(int width, int height);

// The app's window and the canvas to `width` x `height` device pixels (web_input.cpp).
void ResizeWindow(int width, int height);

// Shows or hides the phone's keyboard (a hidden text field takes the focus); what is typed
// there arrives as SDL text and key events.
void ShowKeyboard(bool shown);

// Offers `bytes` as a download named `name`.
void Download(const std::string& name, const std::string& bytes, const std::string& mime);
// Offers the file at `path` (in the page's file system) as a download of the same name,
// typed by its extension; a file that cannot be read is logged.
void DownloadFile(const std::filesystem::path& path);
// Opens `url` in a new tab; false when the browser blocked it.
bool OpenTab(const std::string& url);
// Asks the browser to keep the screen on (a wake lock), where it can.
void KeepScreenOn();

// The battery level (1 for full, negative when the browser does not tell) and whether it
// charges, as the page last read them.
float BatteryLevel();
int BatteryCharging();  // 1 charging, 0 not, -1 unknown

// What became of the page's microphone request: "unasked", "asking", "granted",
// "refused", or "absent" (no capture in this browser).
std::string MicrophoneState();

// The browser's language tag for the culture ("de-DE"), and the culture's separators as
// the browser's Intl formats them for `tag`.
std::string BrowserLanguage();
struct IntlParts {
  std::string dateSeparator, am, pm, decimal;
  bool ok = false;
};
IntlParts IntlFor(const std::string& tag);

// Writes a log line to the browser console (console.warn for a warning, else console.log).
void Console(bool warning, const std::string& line);

// Tells the page which scene is drawn ("Loading", "Main"), once per change.
void SceneShown(const std::string& name);

// Tells the page the panel is drawn (it hides the loading screen, and notes the time).
void FirstFrameShown();

}  // namespace keldrim::web
