#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "system/system.hpp"

namespace sys {

namespace {

// The errno value a message shows for a Windows error, so that it reads as
// the Linux build's does for the same fault.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

bool is_directory(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A descriptor of the C runtime for a handle of the system, so that callers
// hold ints on every system.
Opened adopt(HANDLE h, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return {-1, EMFILE};
  }
  _setmode(fd, _O_BINARY);
  return {fd, 0};
}

Opened open_as(const std::string& name, DWORD access, DWORD disposition, int flags) {
  std::wstring wide;
  if (!to_utf16(name, wide)) return {-1, EILSEQ};
  // Other programs may read and write the file meanwhile, as on POSIX.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE h =
      CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A directory refuses to open as a file with "access denied".
    if (error == ERROR_ACCESS_DENIED && is_directory(wide)) return {-1, EISDIR};
    return {-1, errno_of(error)};
  }
  return adopt(h, flags);
}

// Console input typed as UTF-16 and not yet handed on as UTF-8. There is one
// console, so one store.
struct ConsoleInput {
  std::string pending;
  std::size_t at = 0;
  wchar_t held = 0;  // a high surrogate whose partner has not been read yet
};

Moved read_console(HANDLE h, char* data, std::size_t size) {
  static ConsoleInput in;
  while (in.at == in.pending.size()) {
    wchar_t units[4096];
    DWORD first = 0;
    if (in.held != 0) units[first++] = in.held;
    in.held = 0;
    DWORD got = 0;
    if (!ReadConsoleW(h, units + first, static_cast<DWORD>(std::size(units)) - first, &got, nullptr)) {
      return {0, errno_of(GetLastError())};
    }
    if (got == 0) return {0, 0};
    // Ctrl+Z at the start of a line ends the console's input, as it does
    // for every console program on Windows.
    if (first == 0 && units[0] == 0x1A) return {0, 0};
    DWORD n = first + got;
    if (units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00) in.held = units[--n];
    in.pending.clear();
    in.at = 0;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    in.pending.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(n), in.pending.data(), bytes, nullptr, nullptr);
  }
  const std::size_t n = std::min(size, in.pending.size() - in.at);
  std::copy_n(in.pending.data() + in.at, n, data);
  in.at += n;
  return {n, 0};
}

// The console's output code page before the run, given back when it ends.
UINT g_saved_output_cp = 0;

void restore_output_cp() { SetConsoleOutputCP(g_saved_output_cp); }

}  // namespace

bool to_utf16(std::string_view utf8, std::wstring& out) {
  out.clear();
  if (utf8.empty()) return true;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return true;
}

bool to_utf8(std::wstring_view utf16, std::string& out) {
  out.clear();
  if (utf16.empty()) return true;
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                      nullptr, nullptr);
  return true;
}

Opened open_input(const std::string& name) { return open_as(name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY); }

Opened open_output(const std::string& name) {
  // A read-only file is refused before anything opens it: Windows would
  // refuse it too, but Wine run by root empties it first.
  std::wstring wide;
  if (to_utf16(name, wide)) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return {-1, EACCES};
    }
  }
  return open_as(name, GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY);
}

Moved read(int fd, char* data, std::size_t size) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return {0, EBADF};
  if (is_console(h)) return read_console(h, data, size);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
  if (!ReadFile(h, data, want, &got, nullptr)) {
    const DWORD error = GetLastError();
    // The writer of a pipe has gone: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, errno_of(error)};
  }
  return {got, 0};
}

Moved write(int fd, const char* data, std::size_t size) {
  Moved m;
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return {0, EBADF};
  while (m.count < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - m.count, DWORD{1} << 30));
    DWORD put = 0;
    if (!WriteFile(h, data + m.count, want, &put, nullptr)) {
      m.error = errno_of(GetLastError());
      break;
    }
    // A disk that takes nothing more without saying why is full.
    if (put == 0) {
      m.error = ENOSPC;
      break;
    }
    m.count += put;
  }
  return m;
}

int truncate(int fd, std::uint64_t size) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return errno_of(GetLastError());
  return 0;
}

int close(int fd) { return _close(fd) == 0 ? 0 : errno; }

int rename(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!to_utf16(from, wide_from) || !to_utf16(to, wide_to)) return EILSEQ;
  // The rename that replaces what stands under the new name, as POSIX
  // rename does; a read-only file there is refused, as Windows refuses to
  // write it.
  if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && is_directory(wide_to)) return EISDIR;
    return errno_of(error);
  }
  return 0;
}

int replaceable(const std::string& name) {
  std::wstring wide;
  if (!to_utf16(name, wide)) return EILSEQ;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  // MoveFileExW refuses to replace a read-only file, as open_output refuses
  // to write one.
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
}

int remove(const std::string& name) {
  std::wstring wide;
  if (!to_utf16(name, wide)) return EILSEQ;
  return DeleteFileW(wide.c_str()) ? 0 : errno_of(GetLastError());
}

std::uint64_t process_id() { return GetCurrentProcessId(); }

FileId identify(const std::string& name) {
  FileId id;
  std::wstring wide;
  if (!to_utf16(name, wide) || wide.empty()) return id;
  // Opened for no access at all, only to ask what it is; a directory too.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE h =
      CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK) {
      // NUL, CON, a pipe: no file that output could overwrite.
      id.kind = FileId::Kind::Device;
    } else if (GetFileInformationByHandle(h, &info)) {
      id.kind = FileId::Kind::File;
      id.volume = info.dwVolumeSerialNumber;
      id.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
    if (id.kind != FileId::Kind::Unknown) return id;
  }
  // Not there yet: the full path resolves the drive, the current directory,
  // dot segments and both separators; the folder it names is given its long
  // name; and the whole is put in one case, as the file system compares.
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return id;
  std::wstring full(need, L'\0');
  const DWORD len = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (len == 0 || len >= need) return id;
  full.resize(len);
  const std::size_t cut = full.find_last_of(L'\\');
  if (cut != std::wstring::npos && cut > 0) {
    const std::wstring folder = full.substr(0, cut);
    const DWORD long_need = GetLongPathNameW(folder.c_str(), nullptr, 0);
    if (long_need > 0) {
      std::wstring long_folder(long_need, L'\0');
      const DWORD long_len = GetLongPathNameW(folder.c_str(), long_folder.data(), long_need);
      if (long_len > 0 && long_len < long_need) {
        long_folder.resize(long_len);
        full = long_folder + full.substr(cut);
      }
    }
  }
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), static_cast<int>(full.size()),
                              nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return id;
  std::wstring upper(static_cast<std::size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), static_cast<int>(full.size()), upper.data(), n,
                nullptr, nullptr, 0);
  if (!to_utf8(upper, id.path)) return id;
  id.kind = FileId::Kind::Path;
  return id;
}

void setup_console() {
  // Every byte as written: the records carry their own CR LF, and a text
  // mode would make it CR CR LF.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  // A missing drive or disk is an open error, not a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The dialogue echoes file names, which are UTF-8.
  const UINT cp = GetConsoleOutputCP();
  if (cp != 0 && cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    g_saved_output_cp = cp;
    std::atexit(restore_output_cp);
  }
}

std::vector<std::string> arguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) to_utf8(wide[i], args[static_cast<std::size_t>(i)]);
  LocalFree(wide);
  return args;
}

bool started_alone() {
  if (!is_console(GetStdHandle(STD_INPUT_HANDLE))) return false;
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

std::uint64_t physical_memory() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

// Large pages on Windows need a privilege an ordinary user does not hold.
void prefer_large_pages(void*, std::size_t) {}

void lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void wait_for_enter(std::string_view prompt) {
  write(1, prompt.data(), prompt.size());
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  wchar_t units[256];
  DWORD got = 0;
  while (ReadConsoleW(in, units, static_cast<DWORD>(std::size(units)), &got, nullptr) && got > 0) {
    if (std::find(units, units + got, L'\n') != units + got || std::find(units, units + got, L'\r') != units + got) {
      break;
    }
  }
}

}  // namespace sys
