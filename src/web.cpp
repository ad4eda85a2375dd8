// The web page's engine beside main.cpp: the program's own entry runs each
// job (the page's worker calls main with the command line), and this gives
// the page's script the preview of a job before it runs.

#include <string>

#include "app/preview.hpp"

// The preview of app::preview_json as a C string for the script, valid until
// the next call.
extern "C" const char* proxscreen_preview(const char* prx_name, const char* naq_name) {
  static std::string json;
  json = app::preview_json(prx_name, naq_name);
  return json.c_str();
}
