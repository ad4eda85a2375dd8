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
#include <atomic>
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
    case ERROR_OPERATION_ABORTED:  // a read or write an interrupt cancelled
      return EINTR;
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

// The interrupt noted, 0 before any.
std::atomic<int> g_interrupt{0};
// The thread that reads and writes the job's files, whose waiting read or
// write an interrupt cancels.
HANDLE g_job_thread = nullptr;

// A read of the console that Ctrl+C cut short returns before the handler,
// which runs on a thread of its own, has noted it: the interrupt is waited
// for a little before the read is taken as the end of the input.
bool interrupt_arrives() {
  for (int wait = 0; wait < 20 && g_interrupt.load() == 0; ++wait) Sleep(10);
  return g_interrupt.load() != 0;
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
      const DWORD error = GetLastError();
      if (error == ERROR_OPERATION_ABORTED && interrupt_arrives()) return {0, EINTR};
      return {0, errno_of(error)};
    }
    if (got == 0) return {0, interrupt_arrives() ? EINTR : 0};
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

// Standard error's stream when the process was started without one; null
// otherwise.
std::FILE* g_error_stream = nullptr;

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

namespace {

// A read-only file is refused before anything opens it: Windows would
// refuse it too, but Wine run by root empties it first.
bool read_only_file(const std::string& name) {
  std::wstring wide;
  if (!to_utf16(name, wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

Opened open_output(const std::string& name) {
  if (read_only_file(name)) return {-1, EACCES};
  return open_as(name, GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY);
}

namespace {

// Where the locks of a claimed output lie: far beyond the end of any file,
// where no read or write of the file comes (Windows' locks bar them).
// The byte kClaimAt excludes other runs; the byte kClaimAt + 1 + n names
// process n to them.
constexpr ULONGLONG kClaimAt = ULONGLONG{1} << 62;
constexpr ULONGLONG kProcessNumbers = ULONGLONG{1} << 32;

bool lock_range(HANDLE h, ULONGLONG at, ULONGLONG length) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                    static_cast<DWORD>(length >> 32), &where) != 0;
}

void unlock_range(HANDLE h, ULONGLONG at, ULONGLONG length) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  UnlockFileEx(h, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &where);
}

// The process that holds the byte naming it: the one locked byte among the
// process numbers, found by halving the range that holds it. 0 when none
// is held any more (the writer ended meanwhile).
std::uint64_t claim_holder(HANDLE h) {
  ULONGLONG low = 0, high = kProcessNumbers;
  while (high - low > 1) {
    const ULONGLONG middle = low + (high - low) / 2;
    if (lock_range(h, kClaimAt + 1 + low, middle - low)) {
      unlock_range(h, kClaimAt + 1 + low, middle - low);
      low = middle;
    } else {
      high = middle;
    }
  }
  if (lock_range(h, kClaimAt + 1 + low, 1)) {
    unlock_range(h, kClaimAt + 1 + low, 1);
    return 0;
  }
  return low;
}

// Takes the claim of the file for this process: 0, ERROR_LOCK_VIOLATION
// when another process holds it, any other error on a file system without
// locks.
DWORD take_claim(HANDLE h) {
  if (!lock_range(h, kClaimAt, 1)) return GetLastError();
  lock_range(h, kClaimAt + 1 + GetCurrentProcessId(), 1);
  return 0;
}

}  // namespace

Claimed claim_output(const std::string& name) {
  Claimed c;
  if (read_only_file(name)) {
    c.error = EACCES;
    return c;
  }
  std::wstring wide;
  if (!to_utf16(name, wide)) {
    c.error = EILSEQ;
    return c;
  }
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE h =
      CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    c.error = error == ERROR_ACCESS_DENIED && is_directory(wide) ? EISDIR : errno_of(error);
    return c;
  }
  c.created = GetLastError() != ERROR_ALREADY_EXISTS;
  // NUL, CON, a pipe: any number of writers.
  if (GetFileType(h) == FILE_TYPE_DISK) {
    // A lock held elsewhere may be let go while it is asked about: asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      c.in_use = take_claim(h) == ERROR_LOCK_VIOLATION;
      if (!c.in_use) break;
      c.holder = claim_holder(h);
      if (c.holder != 0) break;
    }
    if (c.in_use) {
      CloseHandle(h);
      return c;
    }
  }
  const Opened adopted = adopt(h, _O_WRONLY);
  c.fd = adopted.fd;
  c.error = adopted.error;
  return c;
}

int empty_output(int fd) {
  const HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return EBADF;
  return GetFileType(h) == FILE_TYPE_DISK ? truncate(fd, 0) : 0;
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

bool process_exists(std::uint64_t id) {
  if (id == 0 || id > 0xFFFFFFFFu) return true;
  const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // else there, but not ours to ask
  // A process that has ended stays as an object while a handle of it is
  // open somewhere.
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

std::vector<FileBeside> files_beginning(const std::string& start) {
  std::vector<FileBeside> found;
  // Separators are ASCII, never part of a longer UTF-8 sequence.
  const std::size_t cut = start.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : start.substr(0, cut + 1);
  std::wstring wide_folder, part;
  if (!to_utf16(folder, wide_folder) || !to_utf16(start.substr(folder.size()), part)) return found;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((wide_folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring_view own(entry.cFileName);
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (own.size() < part.size() ||
        CompareStringOrdinal(own.data(), static_cast<int>(part.size()), part.data(), static_cast<int>(part.size()),
                             TRUE) != CSTR_EQUAL) {
      continue;
    }
    std::string name, rest;
    if (!to_utf8(own, name) || !to_utf8(own.substr(part.size()), rest)) continue;
    found.push_back({folder + name, rest});
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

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
  // A standard stream the process was started without is the null device,
  // before any file of the job is opened.
  constexpr DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null < 0) continue;
    if (null != fd) {
      _dup2(null, fd);
      _close(null);
    }
    SetStdHandle(kStandard[fd], handle_of(fd));
    // The C stream stderr stays without a descriptor of its own; the
    // warnings go through a stream on the one just put in place.
    if (fd == 2 && g_error_stream == nullptr) {
      g_error_stream = _fdopen(2, "wb");
      if (g_error_stream != nullptr) std::setvbuf(g_error_stream, nullptr, _IONBF, 0);
    }
  }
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

std::FILE* error_stream() { return g_error_stream != nullptr ? g_error_stream : stderr; }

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

std::uint64_t available_memory() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys;
}

namespace {

BOOL WINAPI note_interrupt(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT: signal = kInterrupt; break;
    case CTRL_BREAK_EVENT: signal = kTerminate; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: signal = kHangUp; break;
    default: return FALSE;
  }
  int none = 0;
  g_interrupt.compare_exchange_strong(none, signal);
  // The job's thread may be about to wait in a read when the first cancel
  // comes: it is cancelled a few times over, while it checks the interrupt
  // before each read and write.
  for (int round = 0; round < 10; ++round) {
    CancelSynchronousIo(g_job_thread);
    Sleep(20);
  }
  // The console closing ends the process as soon as this returns: the
  // job's thread has until then (the system allows some seconds) to remove
  // its temporary files, and the process ends when it has.
  if (signal == kHangUp) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void catch_interrupts() {
  if (g_job_thread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_job_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(note_interrupt, TRUE);
}

int interrupt_signal() { return g_interrupt.load(std::memory_order_relaxed); }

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
