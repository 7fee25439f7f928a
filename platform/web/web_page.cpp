/*
 * Carries calls between C++ and the page's JavaScript, with plain fixed answers for a build
 * without a browser. Numbers come back directly or through int pointers; text comes back as an
 * allocated UTF-8 string that Take copies and frees, and lists come as lines that Lines splits.
 * When Module.keldrim is missing, the scripts fall back to the same answers as the plain build,
 * such as refused storage and a panel of 450 by 800. The language, Intl and console calls use the
 * browser directly and do not need it.
 */
#include "platform/web/web_page.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/services/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page keeps its state in Module.keldrim (tools/web/page.js); each function here
// reads or calls it and works on without it.
// clang-format off
EM_JS(int, keldrim_js_storage, (), {
  var k = Module['keldrim'];
  return k ? k.storageState() : 1;
});
EM_JS(void, keldrim_js_sync, (), {
  if (Module['keldrim']) Module['keldrim'].sync();
});
EM_JS(char*, keldrim_js_query, (), {
  var k = Module['keldrim'];
  return allocateUTF8(k ? k.queryWords().join('\n') : "");
});
// HEAP32 is indexed in 4-byte ints, hence the shift of both byte addresses by 2.
EM_JS(void, keldrim_js_drawable, (int* w, int* h), {
  var k = Module['keldrim'];
  var size = k ? k.drawableSize() : [450, 800];
  HEAP32[w >> 2] = size[0];
  HEAP32[h >> 2] = size[1];
});
EM_JS(void, keldrim_js_fit, (int w, int h), {
  if (Module['keldrim']) Module['keldrim'].fitCanvas(w, h);
});
EM_JS(void, keldrim_js_keyboard, (int shown), {
  if (Module['keldrim']) Module['keldrim'].keyboard(!!shown);
});
// slice copies the bytes out of the program's memory, so the caller's string may go away while the
// browser still holds the download.
EM_JS(void, keldrim_js_download, (const char* name, const char* bytes, int size,
                                  const char* mime), {
  if (Module['keldrim'])
    Module['keldrim'].download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size),
                               UTF8ToString(mime));
});
EM_JS(int, keldrim_js_open, (const char* url), {
  return Module['keldrim'] ? Module['keldrim'].openTab(UTF8ToString(url)) : 0;
});
EM_JS(void, keldrim_js_awake, (), {
  if (Module['keldrim']) Module['keldrim'].keepScreenOn();
});
EM_JS(double, keldrim_js_battery, (), {
  return Module['keldrim'] ? Module['keldrim'].battery.level : -1;
});
EM_JS(int, keldrim_js_charging, (), {
  return Module['keldrim'] ? Module['keldrim'].battery.charging : -1;
});
EM_JS(char*, keldrim_js_language, (), {
  return allocateUTF8((navigator.languages && navigator.languages[0]) || navigator.language || "");
});
// Finds a culture's separators by formatting samples and picking out the labelled parts. A tag
// that Intl rejects throws, and the 0 returned then ends as ok == false in IntlFor.
EM_JS(char*, keldrim_js_intl, (const char* tag), {
  try {
    var t = UTF8ToString(tag);
    var date = new Intl.DateTimeFormat(t, {year: 'numeric', month: '2-digit', day: '2-digit'});
    var sep = '/';
    // Months count from 0, so this is 3 February 2001. The first literal between its fields is the
    // separator: "." for de-DE.
    var parts = date.formatToParts(new Date(2001, 1, 3));
    for (var i = 0; i < parts.length; i++)
      if (parts[i].type === 'literal') { sep = parts[i].value; break; }
    // The 12-hour form is forced because a 24-hour culture would otherwise produce no dayPeriod
    // part.
    var hours = new Intl.DateTimeFormat(t, {hour: 'numeric', hour12: true});
    var period = function(h) {
      var p = hours.formatToParts(new Date(2001, 1, 3, h));
      for (var j = 0; j < p.length; j++) if (p[j].type === 'dayPeriod') return p[j].value;
      return h < 12 ? 'AM' : 'PM';
    };
    var dec = '.';
    // The sample needs a fraction to bring out the decimal sign: de-DE writes 1,5 and gives a
    // comma.
    var num = new Intl.NumberFormat(t).formatToParts(1.5);
    for (var n = 0; n < num.length; n++) if (num[n].type === 'decimal') dec = num[n].value;
    // This order is the order of IntlParts' members, and IntlFor relies on it.
    return allocateUTF8([sep, period(9), period(21), dec].join('\n'));
  } catch (e) {
    return 0;
  }
});
EM_JS(void, keldrim_js_console, (int warning, const char* line), {
  var text = UTF8ToString(line);
  if (warning) console.warn(text); else console.log(text);
});
EM_JS(char*, keldrim_js_microphone, (), {
  return allocateUTF8(Module['keldrim'] ? Module['keldrim'].microphone() : 'absent');
});
EM_JS(void, keldrim_js_scene, (const char* name), {
  if (Module['keldrim']) Module['keldrim'].scene(UTF8ToString(name));
});
EM_JS(void, keldrim_js_first_frame, (), {
  if (Module['keldrim']) Module['keldrim'].firstFrame();
});
// clang-format on
#endif

namespace keldrim::web {
namespace {

#ifdef __EMSCRIPTEN__
// Takes ownership of a string from allocateUTF8, which comes from malloc, so free releases it.
// Null gives an empty string. Use it once per pointer.
std::string Take(char* text) {
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}
#endif

// Splits at line feeds. An empty line in the middle is kept, but a final line feed adds none:
// "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's number is cast without a range check, so it must follow the enum's order: 0 Saved, 1
// Refused, 2 OtherTab.
StorageState Storage() { return static_cast<StorageState>(keldrim_js_storage()); }
void SyncStorage() { keldrim_js_sync(); }
std::vector<std::string> QueryWords() { return Lines(Take(keldrim_js_query())); }
void DrawableSize(int& width, int& height) { keldrim_js_drawable(&width, &height); }
void FitCanvas(int width, int height) { keldrim_js_fit(width, height); }
void ShowKeyboard(bool shown) { keldrim_js_keyboard(shown ? 1 : 0); }
// The bytes travel with their length since they may contain zeros; the name and the type end at
// their first zero.
void Download(const std::string& name, const std::string& bytes, const std::string& mime) {
  keldrim_js_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()), mime.c_str());
}
bool OpenTab(const std::string& url) { return keldrim_js_open(url.c_str()) != 0; }
void KeepScreenOn() { keldrim_js_awake(); }
float BatteryLevel() { return static_cast<float>(keldrim_js_battery()); }
int BatteryCharging() { return keldrim_js_charging(); }
std::string BrowserLanguage() { return Take(keldrim_js_language()); }
IntlParts IntlFor(const std::string& tag) {
  std::vector<std::string> parts = Lines(Take(keldrim_js_intl(tag.c_str())));
  IntlParts out;
  // A failed lookup arrives here as an empty list. Any count but four returns the default parts
  // with ok false, so a caller never gets a partial set.
  if (parts.size() != 4) return out;
  out = {parts[0], parts[1], parts[2], parts[3], true};
  return out;
}
void FirstFrameShown() { keldrim_js_first_frame(); }
void SceneShown(const std::string& name) { keldrim_js_scene(name.c_str()); }
std::string MicrophoneState() { return Take(keldrim_js_microphone()); }
void Console(bool warning, const std::string& line) {
  keldrim_js_console(warning ? 1 : 0, line.c_str());
}
#else
StorageState Storage() { return StorageState::Refused; }
void SyncStorage() {}
std::vector<std::string> QueryWords() { return {}; }
void DrawableSize(int& width, int& height) {
  width = 450;
  height = 800;
}
void FitCanvas(int, int) {}
void ShowKeyboard(bool) {}
void Download(const std::string&, const std::string&, const std::string&) {}
bool OpenTab(const std::string&) { return false; }
void KeepScreenOn() {}
float BatteryLevel() { return -1; }
int BatteryCharging() { return -1; }
std::string BrowserLanguage() { return {}; }
IntlParts IntlFor(const std::string&) { return {}; }
void FirstFrameShown() {}
void SceneShown(const std::string&) {}
std::string MicrophoneState() { return "absent"; }
void Console(bool, const std::string&) {}
#endif

void DownloadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open has failbit set without eofbit and stops here; an empty file that
  // opened goes on and is offered with no bytes.
  if (!in.good() && !in.eof()) {
    Log::Warning("cannot offer " + path.string() + " as a download: it cannot be read");
    return;
  }
  const std::string ext = path.extension().string();
  // The comparison is case-sensitive: ".csv" is text/csv, but ".CSV" falls through to
  // application/octet-stream.
  const char* mime = ext == ".csv"    ? "text/csv"
                     : ext == ".json" ? "application/json"
                     : ext == ".txt"  ? "text/plain"
                     : ext == ".wav"  ? "audio/wav"
                                      : "application/octet-stream";
  Download(path.filename().string(), bytes, mime);
}

// The options a page address may carry: the rest (files, window, export) mean nothing there.
std::vector<std::string> QueryArguments(std::vector<std::string>* ignored) {
  // Names are compared whole and without the leading dashes; a new option works from a page
  // address only once it is listed here.
  static const char* const kAllowed[] = {"seed",    "time-scale", "ads",     "no-ads",
                                         "night",   "day",        "voice",   "culture",
                                         "verbose", "url",        "tts-host"};
  std::vector<std::string> out;
  for (const std::string& word : QueryWords()) {
    const std::size_t eq = word.find('=');
    // Without "=", eq is npos and the whole word is the name: "seed=7" gives "seed", "no-ads"
    // stays as it is.
    const std::string name = word.substr(0, eq);
    bool allowed = false;
    for (const char* a : kAllowed) allowed = allowed || name == a;
    if (!allowed) {
      // The caller may pass null when it does not want the names. A word such as "=5" has an empty
      // name and is dropped without being reported.
      if (ignored && !name.empty()) ignored->push_back(name);
      continue;
    }
    // The value stays attached, so "seed=7" becomes "--seed=7"; it is not checked here.
    out.push_back("--" + word);
  }
  return out;
}

}  // namespace keldrim::web
