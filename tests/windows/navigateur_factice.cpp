// Stand-in for a browser (and for the shell's URL handler) in the Windows tests: appends its
// command line to the file named by VELMOR_TRACE_NAVIGATEUR, then, when
// VELMOR_ATTENTE_NAVIGATEUR names a file, stays open until that file exists (at most a minute),
// like a window the user has not closed yet.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  const wchar_t* trace = _wgetenv(L"VELMOR_TRACE_NAVIGATEUR");
  if (trace != nullptr) {
    const wchar_t* ligne = GetCommandLineW();
    const int n = WideCharToMultiByte(CP_UTF8, 0, ligne, -1, nullptr, 0, nullptr, nullptr);
    char* utf8 = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
    WideCharToMultiByte(CP_UTF8, 0, ligne, -1, utf8, n, nullptr, nullptr);
    if (FILE* f = _wfopen(trace, L"ab")) {
      std::fprintf(f, "%s\n", utf8);
      std::fclose(f);
    }
    std::free(utf8);
  }
  const wchar_t* attente = _wgetenv(L"VELMOR_ATTENTE_NAVIGATEUR");
  for (int i = 0; attente != nullptr && i < 600 && GetFileAttributesW(attente) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  return 0;
}
