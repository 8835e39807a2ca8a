// What the tests of the POSIX output files share: a fresh folder, files put and read
// back, and the result they write.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/file_identity.h"
#include "driver/path_join.h"
#include "posix_file_calls.h"

namespace tovrin {
namespace testing_files {

// A fresh folder, removed with what it holds at the end of the test.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/tovrin_output_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() { (void)!std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string operator/(const std::string& name) const { return joined_path(path_, name); }

    std::set<std::string> names() const {
        std::set<std::string> found;
        DIR* dir = opendir(path_.c_str());
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") found.insert(name);
        }
        closedir(dir);
        return found;
    }

private:
    std::string path_;
};

inline void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

inline struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

inline FileIdentity identity_of(const std::string& path) {
    return tovrin::identity_of(stat_of(path));
}

inline const std::vector<std::string_view> RESULT = {
    {"new ", 4}, std::string_view(), {"text\n", 5}};

}  // namespace testing_files
}  // namespace tovrin
