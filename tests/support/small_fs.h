#pragma once
// A small file system of the test's own (a tmpfs mounted under /tmp) to fill up, or to hold
// read-only, under a running server: the full disk and the read-only folder of a real machine.
#include <cstddef>
#include <filesystem>
#include <string>

namespace quorvel::test {

class SmallFileSystem {
  public:
    // Mounting needs root (or CAP_SYS_ADMIN): without it the file system is not `available()`
    // and `why()` says so; a test then skips.
    explicit SmallFileSystem(std::size_t bytes = 256 * 1024, bool readOnly = false);
    ~SmallFileSystem();  // unmounts it and removes its mount point
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    // Takes every byte left (a filler file); `free()` gives them back.
    void fill();
    void free();
    // Mounted again read-write or read-only. Read-only needs no file open for writing on it.
    void setReadOnly(bool readOnly);

  private:
    std::filesystem::path path_;
    std::string options_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace quorvel::test
