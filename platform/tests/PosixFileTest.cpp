/*
 * Tests the POSIX file helpers: WriteAll and ReadUpTo on pipes and devices, FileLock against
 * another process or on a borrowed descriptor, registry changes while another process holds the
 * store's lock, and ReplaceFile's modes and failures. Interrupter sends SIGUSR1 to one thread
 * through a handler installed without SA_RESTART, so a blocking system call returns with EINTR and
 * the helper has to resume it itself. LockHolder forks a child that holds an flock and reports
 * over a pipe when it has the lock and when it is about to let go. Umask and FileSizeLimit change
 * a process-wide setting for one case and restore it when they go. Each test works in a fresh
 * temporary folder, and Entries shows whether any temporary file was left behind.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "platform/Registry.h"
#include "platform/tests/FileText.h"
#include "platform/tests/TestNames.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFileText;

// A handler must count somewhere it can reach without arguments.
std::atomic<int> signalsCaught{0};

// Counts the signal only; the test uses the count to prove signals actually arrived during the
// blocking call.
void CountSignal(int) {
  signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

// Sends SIGUSR1 to one thread every millisecond while it lives. The handler is installed
// without SA_RESTART, as a program that handles signals itself may install one, so a
// call blocked in the kernel returns early instead of being resumed for it.
class Interrupter {
 public:
  // The handler is installed before the sending thread starts, because SIGUSR1's default action
  // would end the process. The counter is reset so that Stop reports only this object's signals.
  explicit Interrupter(pthread_t target) {
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
    signalsCaught = 0;
    thread_ = std::thread([this, target] {
      while (!stop_) {
        ::pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  // Stop comes before the old action is restored, so no signal can arrive while a possibly default
  // action is in place.
  ~Interrupter() {
    Stop();
    ::sigaction(SIGUSR1, &previous_, nullptr);
  }
  Interrupter(const Interrupter&) = delete;
  Interrupter& operator=(const Interrupter&) = delete;

  // Stops sending; returns how many signals the target caught.
  int Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    return signalsCaught.load();
  }

 private:
  // previous_ holds the action in force before construction. stop_ is read by the sending thread
  // and set from the owner's thread.
  struct sigaction previous_ {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class PosixFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nimbrel-posixfile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  // The file names in the scratch folder. Comparing them shows whether ReplaceFile left a
  // temporary file beside its target.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_))
      names.insert(entry.path().filename().string());
    return names;
  }

  fs::path directory_;
};

// --- WriteAll -----------------------------------------------------------------------

TEST_F(PosixFileTest, WriteAllDeliversEveryByteThoughSignalsInterruptIt) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  // The smallest pipe and a slow reader keep the writer blocked for most of the write,
  // which is where a signal cuts it short or fails it with EINTR.
  ::fcntl(writeEnd.Get(), F_SETPIPE_SZ, 4096);
  std::string sent(64 * 1024, '\0');
  // The index-derived pattern, shifted every 251 bytes, makes a dropped, repeated or reordered
  // chunk show up in the comparison.
  for (std::size_t i = 0; i < sent.size(); ++i)
    sent[i] = static_cast<char>(i * 7 + i / 251);

  std::string received;
  // Reads 512 bytes at a time with a 1 ms pause, so 64 KiB takes at least 128 reads. It stops at
  // end of file or on an error other than EINTR.
  std::thread reader([&] {
    char buffer[512];
    for (;;) {
      const ssize_t got = ::read(readEnd.Get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return;
      received.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(1ms);
    }
  });
  Interrupter interrupter(::pthread_self());
  const std::error_code error = WriteAll(writeEnd.Get(), sent);
  const int caught = interrupter.Stop();
  // Closing the write end gives the reader end of file, and received is only compared after the
  // join.
  writeEnd.Reset();
  reader.join();

  EXPECT_FALSE(error) << error.message();
  EXPECT_GT(caught, 0);
  // Comparing with == keeps a failure message to the two sizes instead of 64 KiB of bytes.
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

// --- ReadUpTo ------------------------------------------------------------------------

TEST_F(PosixFileTest, ReadUpToTakesEveryByteThoughSignalsInterruptIt) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  std::string sent(64 * 1024, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i)
    sent[i] = static_cast<char>(i * 5 + i / 253);
  // A slow writer keeps the reader blocked, where a signal interrupts it.
  std::thread writer([&] {
    // The writer closes its end after the last chunk, so the reader sees end of file just after
    // the last byte.
    for (std::size_t at = 0; at < sent.size(); at += 512) {
      EXPECT_FALSE(WriteAll(writeEnd.Get(), std::string_view(sent).substr(at, 512)));
      std::this_thread::sleep_for(1ms);
    }
    writeEnd.Reset();
  });
  Interrupter interrupter(::pthread_self());
  // Starting with stale text checks that ReadUpTo replaces the string rather than appending to it.
  std::string received = "stale";
  const std::error_code error = ReadUpTo(readEnd.Get(), sent.size(), received);
  const int caught = interrupter.Stop();
  writer.join();

  EXPECT_FALSE(error) << error.message();
  EXPECT_GT(caught, 0);
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST_F(PosixFileTest, ReadUpToStopsOneByteBeyondItsLimit) {
  const fs::path file = directory_ / "exact";
  ASSERT_FALSE(ReplaceFile(file, std::string(1000, 'x'), {}));
  struct Case {
    const char* path;
    std::size_t limit;
    std::size_t expected;
  };
  const std::string exact = file.string();
  // ReadUpTo reads at most one byte past the limit, so the caller can tell when a source holds
  // more. A 1000-byte file gives 1000 bytes at limit 1000 or 999 and 11 bytes at limit 10. The
  // endless /dev/zero gives 100001 bytes at limit 100000.
  for (const Case c : {Case{exact.c_str(), 1000, 1000}, Case{exact.c_str(), 999, 1000},
                       Case{exact.c_str(), 10, 11}, Case{"/dev/zero", 100000, 100001}}) {
    UniqueFd fd(::open(c.path, O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid()) << c.path;
    std::string bytes;
    EXPECT_FALSE(ReadUpTo(fd.Get(), c.limit, bytes));
    EXPECT_EQ(bytes.size(), c.expected) << c.path << " limit " << c.limit;
  }
  UniqueFd folder(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string bytes;
  // Reading a directory descriptor fails with the system's EISDIR.
  EXPECT_EQ(ReadUpTo(folder.Get(), 10, bytes), std::make_error_code(std::errc::is_a_directory));
}

TEST_F(PosixFileTest, WriteAllReportsTheSystemsReason) {
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.Valid());
  // /dev/full makes every write fail with ENOSPC, and a read-only descriptor gives EBADF.
  EXPECT_EQ(WriteAll(full.Get(), "x"), std::errc::no_space_on_device);
  UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(WriteAll(readOnly.Get(), "x"), std::errc::bad_file_descriptor);
  // An empty write reports no error, even on a descriptor that cannot be written.
  EXPECT_FALSE(WriteAll(readOnly.Get(), ""));
}

// --- FileLock -----------------------------------------------------------------------

// Another process that holds an flock on a file until it is told to let go (or for a
// while), and says when it is about to.
class LockHolder {
 public:
  // The parent closes its copy of the write end before reading. If the child exits before writing
  // 'h', the read then sees end of file and Holding stays false. If pipe2 or fork fails, pid_
  // stays non-positive and nothing is read.
  LockHolder(const fs::path& path, LockKind kind, std::chrono::milliseconds hold) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Async-signal-safe calls only: the test process has other threads.
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) != 0)
        ::_exit(1);
      [[maybe_unused]] auto held = ::write(ready[1], "h", 1);
      // The hold in milliseconds goes into nanoseconds: 150 ms becomes {0, 150000000}.
      const timespec pause{0, static_cast<long>(hold.count()) * 1000000L};
      ::nanosleep(&pause, nullptr);
      // Said before the lock goes with the process: whoever gets the lock finds it.
      [[maybe_unused]] auto releasing = ::write(ready[1], "r", 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    messages_.Reset(ready[0]);
    char held = 0;
    if (pid_ > 0 && ::read(messages_.Get(), &held, 1) == 1 && held == 'h')
      holding_ = true;
  }
  // Reaps the child, which blocks until its hold time is over.
  ~LockHolder() {
    if (pid_ > 0)
      ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  // Whether it had let go by now (without waiting for it).
  bool Released() const {
    pollfd watch{messages_.Get(), POLLIN, 0};
    char message = 0;
    return ::poll(&watch, 1, 0) == 1 && ::read(messages_.Get(), &message, 1) == 1 && message == 'r';
  }

 private:
  pid_t pid_ = -1;
  UniqueFd messages_;
  bool holding_ = false;
};

struct LockCase {
  const char* name;
  LockKind theirs;
  LockKind ours;
};

void PrintTo(const LockCase& c, std::ostream* out) {
  *out << c.name;
}

class FileLockWaitTest : public PosixFileTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(FileLockWaitTest, WaitsOutSignalsUntilTheOtherProcessLetsGo) {
  const fs::path path = directory_ / "store.lock";
  // The other process holds the lock for 150 ms while FileLock blocks with signals arriving.
  // FileLock has to keep waiting rather than give up on EINTR.
  LockHolder holder(path, GetParam().theirs, 150ms);
  ASSERT_TRUE(holder.Holding());

  Interrupter interrupter(::pthread_self());
  FileLock lock(path, GetParam().ours);
  const int caught = interrupter.Stop();

  EXPECT_TRUE(lock.Held()) << lock.Error().message();
  // The child writes 'r' before it lets go of the lock, so 'r' must already be in the pipe once
  // the lock is taken.
  EXPECT_TRUE(holder.Released()) << "the lock was taken while the other process held it";
  EXPECT_GT(caught, 0);
}

// Only conflicting pairs are listed; two shared locks would not wait for each other.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, FileLockWaitTest,
    ::testing::Values(LockCase{"ReaderWaitsForWriter", LockKind::Exclusive, LockKind::Shared},
                      LockCase{"WriterWaitsForReader", LockKind::Shared, LockKind::Exclusive},
                      LockCase{"WriterWaitsForWriter", LockKind::Exclusive, LockKind::Exclusive}),
    testing::CaseName());

TEST_F(PosixFileTest, RegistryChangeWaitsOutSignalsWhileAnotherProcessHoldsTheStore) {
  // The registry store is moved into the scratch folder, and its lock file is the one the other
  // process holds.
  SetRegistryDirectory(directory_);
  LockHolder holder(directory_ / "HKEY_CURRENT_USER.lock", LockKind::Exclusive, 150ms);
  ASSERT_TRUE(holder.Holding());

  std::optional<RegistryKey> key;
  {
    Interrupter interrupter(::pthread_self());
    key = RegistryKey::Open(RegRoot::CurrentUser, "Software\\Nimbrel", true);
    EXPECT_GT(interrupter.Stop(), 0);
  }
  const bool written = key && key->WriteValue("Count", std::int32_t{7});
  // The folder is reset before the assertions, so a failing ASSERT cannot leave the override in
  // place for later tests.
  SetRegistryDirectory({});

  ASSERT_TRUE(key) << "a signal made the change fail";
  EXPECT_TRUE(written);
  EXPECT_TRUE(holder.Released());
}

TEST_F(PosixFileTest, BorrowedDescriptorIsUnlockedButLeftOpen) {
  const fs::path path = directory_ / "borrowed.lock";
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.Valid());
  // flock locks belong to an open file description, so a second open of the same file conflicts
  // even within this process.
  const auto othersMayLock = [&] {
    UniqueFd other(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    return ::flock(other.Get(), LOCK_EX | LOCK_NB) == 0;
  };
  {
    FileLock lock(fd.Get(), LockKind::Exclusive);
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(othersMayLock());
  }
  EXPECT_TRUE(othersMayLock());
  // fcntl would fail on a closed descriptor. Getting back FD_CLOEXEC shows that the descriptor
  // stayed open and its flags were left as they were.
  EXPECT_EQ(::fcntl(fd.Get(), F_GETFD), FD_CLOEXEC);
}

TEST_F(PosixFileTest, LockOnAnUnopenablePathIsNotHeld) {
  // The missing parent folder is not created, so the lock is not held and Error keeps ENOENT.
  FileLock lock(directory_ / "missing" / "store.lock", LockKind::Shared);
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(lock.Error(), std::errc::no_such_file_or_directory);
}

// --- ReplaceFile --------------------------------------------------------------------

// The umask a case runs under, restored afterwards.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

// Permission bits including setuid, setgid and sticky, or 0 when stat fails.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct ModeCase {
  const char* name;
  mode_t oldMode;  // 0: no old file
  mode_t mode;
  bool keepMode;
  mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceFileModeTest : public PosixFileTest, public ::testing::WithParamInterface<ModeCase> {};

// All cases run under umask 022. NewFileLessTheUmask gives 0666 minus 022, which is 0644.
// OldModeKeptPastTheUmask keeps 0666 exactly, so a kept mode is not passed through the umask. A
// new file with keepMode still gets the requested mode minus the umask.
TEST_P(ReplaceFileModeTest, ReplacesTheContentsWithTheModeAsked) {
  const ModeCase& c = GetParam();
  const Umask mask(022);
  const fs::path path = directory_ / "settings.ini";
  if (c.oldMode != 0) {
    ASSERT_FALSE(ReplaceFile(path, "old", {}));
    ASSERT_EQ(::chmod(path.c_str(), c.oldMode), 0);
  }
  ReplaceOptions options;
  options.mode = c.mode;
  options.keepMode = c.keepMode;
  const std::error_code error = ReplaceFile(path, "new contents\n", options);

  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(ReadFileText(path), "new contents\n");
  EXPECT_EQ(ModeOf(path), c.expected) << std::oct << ModeOf(path);
  // Only the target remains, so no temporary file was left behind.
  EXPECT_EQ(Entries(), std::set<std::string>{"settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplaceFileModeTest,
                         ::testing::Values(ModeCase{"NewFileLessTheUmask", 0, 0666, true, 0644},
                                           ModeCase{"NewOwnerOnlyFile", 0, 0600, false, 0600},
                                           ModeCase{"OldModeKept", 0640, 0600, true, 0640},
                                           ModeCase{"OldModeKeptPastTheUmask", 0666, 0600, true,
                                                    0666},
                                           ModeCase{"OldModeReplaced", 0644, 0600, false, 0600}),
                         testing::CaseName());

// Files may grow no larger than a limit while it lives; the signal that the limit sends
// is ignored, so a write past it fails with EFBIG as on a full disk.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered and the hard limit is left as it was. Ignoring SIGXFSZ turns
  // the signal that would end the process into an EFBIG write error.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_;
};

struct FailureCase {
  const char* name;
  bool oldFile;
  ReplaceOptions options;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceFileFailureTest : public PosixFileTest,
                               public ::testing::WithParamInterface<FailureCase> {};

// A 4096-byte write under a 1024-byte limit fails in every policy. The old contents and the folder
// listing must be unchanged. Without an old file, the text read back is empty and the folder stays
// empty.
TEST_P(ReplaceFileFailureTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const fs::path path = directory_ / "HKEY_CURRENT_USER.reg";
  std::set<std::string> before;
  if (GetParam().oldFile) {
    ASSERT_FALSE(ReplaceFile(path, "old contents\n", {}));
    before.insert(path.filename().string());
  }
  std::error_code error;
  {
    // The limit lives only in this block, so nothing else the process writes afterwards is capped.
    const FileSizeLimit limit(1024);
    error = ReplaceFile(path, std::string(4096, 'x'), GetParam().options);
  }
  EXPECT_EQ(error, std::errc::file_too_large) << error.message();
  EXPECT_EQ(ReadFileText(path), GetParam().oldFile ? "old contents\n" : "");
  EXPECT_EQ(Entries(), before);
}

ReplaceOptions KeepingMode() {
  ReplaceOptions options;
  options.keepMode = true;
  return options;
}

ReplaceOptions Exclusive() {
  ReplaceOptions options;
  options.exclusiveCreate = true;
  return options;
}

INSTANTIATE_TEST_SUITE_P(Policies, ReplaceFileFailureTest,
                         ::testing::Values(FailureCase{"Replacing", true, {}},
                                           FailureCase{"ReplacingKeepingTheMode", true,
                                                       KeepingMode()},
                                           FailureCase{"CreatingExclusively", false, Exclusive()}),
                         testing::CaseName());

// The first exclusive create makes the file with mode 0600. The second fails with EEXIST and
// leaves the first file's text and no temporary behind.
TEST_F(PosixFileTest, ExclusiveCreateWritesOnlyAMissingFile) {
  const fs::path path = directory_ / "rasphone.pbk";
  ReplaceOptions options = Exclusive();
  options.mode = 0600;
  ASSERT_FALSE(ReplaceFile(path, "[first]\n", options));
  EXPECT_EQ(ModeOf(path), 0600);

  EXPECT_EQ(ReplaceFile(path, "[second]\n", options), std::errc::file_exists);
  EXPECT_EQ(ReadFileText(path), "[first]\n");
  EXPECT_EQ(Entries(), std::set<std::string>{"rasphone.pbk"});
}

TEST_F(PosixFileTest, KeepingTheModeOfAFolderIsRefused) {
  const fs::path path = directory_ / "folder";
  fs::create_directory(path);
  // Keeping the mode of a directory fails with EISDIR and leaves the folder in place.
  EXPECT_EQ(ReplaceFile(path, "text", KeepingMode()), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(Entries(), std::set<std::string>{"folder"});
}

TEST_F(PosixFileTest, ReplacingInAMissingFolderFailsWithItsReason) {
  // The missing folder is not created, and the system's ENOENT is returned as it is.
  EXPECT_EQ(ReplaceFile(directory_ / "missing" / "file", "text", {}),
            std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace platform
