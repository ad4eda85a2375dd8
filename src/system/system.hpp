#pragma once
// What the program needs of the operating system, and nothing else: opening,
// reading, writing, cutting back and closing files, telling whether two names
// are one file, and setting up the console. Every byte passes unchanged on
// every system: no text mode, no newline translation. File names are UTF-8
// here; on Windows they reach the system as UTF-16.
//
// Descriptors are plain ints on both systems (on Windows, the C runtime's,
// so that 0, 1 and 2 are the standard streams there too). Failures are errno
// values, so that a message reads the same whichever system wrote it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Whether this build can start a thread beside the first: WebAssembly built
// without shared memory cannot.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// An open descriptor, or the errno value that kept the file from opening.
struct Opened {
  int fd = -1;
  int error = 0;
};

// The count of bytes a read or write moved, and the errno value that stopped
// it early (0 when it did not fail).
struct Moved {
  std::size_t count = 0;
  int error = 0;
};

// Opens an existing file for reading; a directory is EISDIR.
Opened open_input(const std::string& name);

// Creates the file, or empties an existing one, for writing.
Opened open_output(const std::string& name);

// An output opened for one run to write: what claim_output found.
struct Claimed {
  int fd = -1;
  int error = 0;             // the errno value that kept the file from opening
  bool in_use = false;       // another process holds the file's lock: nothing is open
  std::uint64_t holder = 0;  // that process's number; 0 when it could not be found out
  bool created = false;      // the file was not there before
};

// Opens the file for writing, creating it when it is not there, without
// emptying it, and takes the lock that tells other runs this process writes
// it: a lock of the system, which goes when the descriptor is closed or the
// process ends, however it ends. A regular file held by another process is
// refused (in_use, with that process's number). A device or a pipe is
// opened without a lock: it takes any number of writers. On a file system
// without locks the file opens unlocked.
//
// The lock lies far beyond any file's end (from byte 2^62), where no
// reader or writer of the file ever comes: on POSIX an open-file lock
// excludes other runs and a record lock beside it names the process; on
// Windows one locked byte excludes, and the byte locked at 2^62 + 1 +
// (process number) names it.
Claimed claim_output(const std::string& name);

// Empties a claimed output; a device or pipe is left as it is. Returns 0 or
// the errno value.
int empty_output(int fd);

// Reads up to `size` bytes; a count of 0 without error is the end of the
// file. On a Windows console the typed text arrives as UTF-8.
Moved read(int fd, char* data, std::size_t size);

// Writes all `size` bytes unless a failure stops it; `count` then says how
// many reached the file.
Moved write(int fd, const char* data, std::size_t size);

// Cuts the file back to `size` bytes. Returns 0 or the errno value.
int truncate(int fd, std::uint64_t size);

// Closes the descriptor. Returns 0 or the errno value of a failure the close
// reported (a write that could not be completed).
int close(int fd);

// Gives the file `from` the name `to`, replacing a file of that name (on
// Windows too) in one step: a reader of `to` finds the old file or the new
// one, never a part. Returns 0 or the errno value.
int rename(const std::string& from, const std::string& to);

// 0 when rename() may give a file the name `name`: nothing has it, or a
// file that may be replaced; else the errno value that would stop it
// (EISDIR for a folder, EACCES for a read-only file on Windows).
int replaceable(const std::string& name);

// Removes the file's name (a link itself, not what it points to). Returns 0
// or the errno value; a name of nothing is ENOENT.
int remove(const std::string& name);

// The number of this process, for names that no other run uses at the same
// time.
std::uint64_t process_id();

// False when no process of that number exists any more; true while it
// runs, and when that cannot be found out.
bool process_exists(std::uint64_t id);

// A regular file beside a name: see files_beginning.
struct FileBeside {
  std::string name;  // the folder part of the name given, then the file's own name
  std::string rest;  // what the file's own name has after the part given
};

// The regular files (no folders, links or devices) in the folder of
// `start` whose own names begin with the last part of `start`, as the file
// system compares names (on Windows in either case): files_beginning("a/job")
// finds a/job.html and a/job.matrix-1.csv. Empty when the folder cannot be
// read.
std::vector<FileBeside> files_beginning(const std::string& start);

// --- Interrupts ------------------------------------------------------------
// The numbers by which interrupt_signal() names an interrupt, the same on
// every system.
inline constexpr int kHangUp = 1;     // SIGHUP; the console window closing on Windows
inline constexpr int kInterrupt = 2;  // SIGINT, Ctrl+C
inline constexpr int kTerminate = 15; // SIGTERM; Ctrl+Break on Windows

// From here on an interrupt (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C,
// Ctrl+Break, the console window closing) no longer ends the process where
// it stands: it is noted, and a read or write of this module that waits
// (on the console, a pipe) returns EINTR, so that the run stops at its next
// read or write and cleans up after itself. A signal ignored when the
// program started (nohup, a job started in the background) stays ignored.
// Call it from the thread that reads and writes the job's files.
void catch_interrupts();

// The first interrupt noted (kHangUp, kInterrupt or kTerminate), 0 when
// there was none.
int interrupt_signal();

// The text for an errno value from this module, as messages show it.
std::string error_text(int error);

// What makes two names one file.
struct FileId {
  enum class Kind : std::uint8_t {
    Unknown,  // neither the file nor its full path could be found out
    File,     // an existing file: its volume and index
    Device,   // a character device (/dev/null, NUL): takes any number of writers
    Path,     // a file not there yet: its full path, normalised
  };
  Kind kind = Kind::Unknown;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::string path;
};

// Finds out what a name designates, without creating or changing anything.
// On POSIX an existing file is its device and inode; a file not there yet
// its absolute path with links and dot segments resolved. On Windows an
// existing file is its volume serial number and file index; a file not there
// yet its full path with / and \ both separators, in one case.
FileId identify(const std::string& name);

// True when writing one name could change what the other reads: two
// existing files, or two paths not there yet, that are the same. Devices are
// never the same file as anything.
bool same_file(const FileId& a, const FileId& b);

// Prepares standard input, output and error for a run: any of the three
// that is closed is opened on the null device, so that no file the job
// opens takes its place (the warnings would go into the ELM file); on
// Windows binary mode and UTF-8 on the console; on POSIX a console or file
// that goes away (SIGPIPE) or fills its size limit (SIGXFSZ) becomes a
// failed write instead of killing the program. Call it before anything
// opens a file.
void setup_console();

// The stream to write standard error through: stderr, or on Windows, where
// the process was started without standard error (whose C stream then
// writes nothing, however it is reopened), a stream on the null device
// that setup_console() put in its place.
std::FILE* error_stream();

// The command line as UTF-8: argv itself on POSIX, the UTF-16 command line
// converted on Windows (where argv holds only the local code page).
std::vector<std::string> arguments(int argc, char** argv);

// True when the program was started by a double-click: on Windows its
// console window belongs to it alone and will close when it ends, and
// standard input is that console. Never true on POSIX, nor with redirected
// input.
bool started_alone();

// Shows `prompt` on the console and waits for Enter, so that the last
// messages stay readable before the window closes.
void wait_for_enter(std::string_view prompt);

// The memory the machine has available for a new job, in bytes: what it
// can give without swapping (Linux's MemAvailable, Windows' available
// physical memory), less than the memory installed. 0 when the system does
// not say.
std::uint64_t available_memory();

// Asks the system to back the `bytes` at `data`, memory not yet written, with
// large pages (Linux's transparent huge pages) where it has them. The first
// write to each page of fresh memory costs a fault, and on a virtual machine
// a dear one: a large array written for the first time costs a few times
// less so. What the memory holds does not change; arrays under a few
// megabytes, and systems without such pages, are left as they are.
void prefer_large_pages(void* data, std::size_t bytes);

// Puts the calling thread behind the process's other threads whenever they
// want the same processor (a higher nice value on Linux, a lower priority
// on Windows), so that a thread of extra work runs on the time the others
// leave. Threads it starts afterwards inherit that on Linux. Elsewhere, or
// where the system refuses, nothing changes.
void lower_thread_priority();

// Room for `n` elements in `v`, for an array about to be written over.
// Where `v` has the room it stays as it is; else what it held is dropped
// (not copied) and the new room is memory asked of large pages before
// anything is written there. Room grows at least twofold, as a vector's own
// does, so that an array that grows a little each year is not made anew
// each year: the pages of the room not written cost nothing.
template <class T>
void reserve_discarding(std::vector<T>& v, std::size_t n) {
  const std::size_t had = v.capacity();
  if (had >= n) return;
  std::vector<T>().swap(v);
  v.reserve(std::max(n, std::min(2 * had, v.max_size())));
  prefer_large_pages(v.data(), v.capacity() * sizeof(T));
}

// `v` emptied, with room for `n` elements as reserve_discarding gives it.
template <class T>
void clear_and_reserve(std::vector<T>& v, std::size_t n) {
  v.clear();
  reserve_discarding(v, n);
}

#ifdef _WIN32
// UTF-8 to UTF-16 and back. A byte sequence that is not UTF-8 (or a lone
// surrogate on the way back) gives false and leaves `out` empty.
bool to_utf16(std::string_view utf8, std::wstring& out);
bool to_utf8(std::wstring_view utf16, std::string& out);
#endif

}  // namespace sys
