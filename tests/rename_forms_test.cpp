// RenamePath on file systems that lack no-replace renames, hard links or
// both: the forms of move are refused through the C library's own entry
// points, which this program defines in front of it, and on a real FAT
// volume where one can be mounted. It moves into free paths and never
// replaces anything, whichever form it ends up using.
#include <cerrno>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/support/fat_volume.h"
#include "tests/support/temp_folder.h"

// RenamePath's calls of renameat2 and link reach these first, since this
// program defines them: a case can make them fail as a file system without
// those forms of move does.
namespace {

int refusedNoReplace = 0;  // the errno that renameat2 gives; 0 passes the call on
int refusedLink = 0;       // the same for link

template <typename TFunction>
TFunction* Real(const char* name) {
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

// Refuses the forms of move for its lifetime.
class TRefusedForms {
public:
    TRefusedForms(int noReplace, int link) {
        refusedNoReplace = noReplace;
        refusedLink = link;
    }
    ~TRefusedForms() {
        refusedNoReplace = 0;
        refusedLink = 0;
    }
    TRefusedForms(const TRefusedForms&) = delete;
    TRefusedForms& operator=(const TRefusedForms&) = delete;
};

}  // namespace

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept {
    static auto* const real = Real<int(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (refusedNoReplace == 0) return real(oldFolder, oldPath, newFolder, newPath, flags);
    errno = refusedNoReplace;
    return -1;
}

extern "C" int link(const char* oldPath, const char* newPath) noexcept {
    static auto* const real = Real<int(const char*, const char*)>("link");
    if (refusedLink == 0) return real(oldPath, newPath);
    errno = refusedLink;
    return -1;
}

namespace {

// What a file system lets RenamePath do: the errno that renameat2 with
// RENAME_NOREPLACE and link give there, 0 where the call works.
struct TMoveForms {
    const char* name;
    int noReplaceError;
    int linkError;
};

// Moves into free paths and refuses every taken one (a file, a folder, a
// dangling link) in the folder, keeping both sides as they were.
void ExpectMovesButNeverReplaces(const std::string& folder, const char* name) {
    WriteFileBytes(folder + "/part", "new");
    WriteFileBytes(folder + "/taken", "old");
    WriteFileBytes(folder + "/folder/inside", "");
    const bool links = symlink((folder + "/absent").c_str(), (folder + "/dangling").c_str()) == 0;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/taken")) << name;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/folder")) << name;
    if (links) {
        EXPECT_FALSE(RenamePath(folder + "/part", folder + "/dangling")) << name;
    }
    EXPECT_EQ(ReadFileBytes(folder + "/taken"), "old") << name;
    EXPECT_EQ(ReadFileBytes(folder + "/part"), "new") << name;
    EXPECT_TRUE(RenamePath(folder + "/part", folder + "/free")) << name;
    EXPECT_EQ(ReadFileBytes(folder + "/free"), "new") << name;
    EXPECT_FALSE(Exists(folder + "/part")) << name;
    EXPECT_FALSE(RenamePath(folder + "/part", folder + "/again")) << name;
    EXPECT_FALSE(Exists(folder + "/again")) << name;
}

TEST(RenamePath, MovesButNeverReplacesWhateverFormsTheFileSystemHas) {
    const TMoveForms forms[] = {
        {"no-replace renames", 0, 0},
        {"hard links, no RENAME_NOREPLACE", EINVAL, 0},
        {"hard links, a kernel without renameat2", ENOSYS, 0},
        {"neither, as on FAT and exFAT", EINVAL, EPERM},
        {"neither, links unsupported", EINVAL, EOPNOTSUPP},
    };
    for (const TMoveForms& form : forms) {
        TTempFolder temp;
        TRefusedForms refused(form.noReplaceError, form.linkError);
        ExpectMovesButNeverReplaces(temp.Path(), form.name);
    }
}

TEST(RenamePath, MovesButNeverReplacesOnARealFatVolume) {
    TFatVolume volume;
    if (volume.Path().empty()) GTEST_SKIP() << "no FAT volume: " << volume.Problem();
    ExpectMovesButNeverReplaces(volume.Path(), "FAT");
}

}  // namespace
