// File identity by device and inode, or by resolved path for files not there yet.
#include "text/FileIdentity.hpp"

#include "text/Errors.hpp"

#include <filesystem>
#include <sys/stat.h>

namespace quintrel {

namespace {

namespace fs = std::filesystem;

// What a path leads to: a file by device and inode, or a place to create one.
struct TIdentity {
    bool Exists = false;
    bool Regular = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Place; // resolved path, when nothing is there
};

// Where a file not there yet would be created: a dangling link is followed,
// as the writer follows it, and the folders on the way are resolved.
std::string PlaceOf(const std::string &Path) {
    fs::path place(Path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(place, ec)); ++hops) {
        const fs::path target = fs::read_symlink(place, ec);
        if (ec)
            break;
        place = target.is_absolute() ? target : place.parent_path() / target;
    }
    const fs::path full = fs::weakly_canonical(fs::absolute(place, ec), ec);
    return ec ? place.lexically_normal().string() : full.string();
}

TIdentity IdentityOf(const std::string &Path) {
    TIdentity id;
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0) {
        id.Exists = true;
        id.Regular = S_ISREG(st.st_mode);
        id.Device = st.st_dev;
        id.Inode = st.st_ino;
        return id;
    }
    id.Place = PlaceOf(Path);
    return id;
}

bool Same(const TIdentity &A, const TIdentity &B) {
    if (A.Exists != B.Exists)
        return false;
    return A.Exists ? A.Device == B.Device && A.Inode == B.Inode : A.Place == B.Place;
}

[[noreturn]] void Refuse(const TRunFile &Output, const TRunFile &Other, const char *Kind) {
    throw IoError(Output.Path, "the " + Output.Role + " would overwrite the " + Other.Role + " " +
                                   Other.Path + Kind + "; nothing was written");
}

} // namespace

bool SameFile(const std::string &A, const std::string &B) {
    return Same(IdentityOf(A), IdentityOf(B));
}

void RefuseOutputsOverInputs(const std::vector<TRunFile> &Outputs,
                             const std::vector<TRunFile> &Inputs) {
    // Each path is looked up once: a target list may name many thousands.
    std::vector<TIdentity> outputs;
    std::vector<const TRunFile *> named;
    for (const TRunFile &out : Outputs) {
        if (out.Path.empty())
            continue;
        TIdentity id = IdentityOf(out.Path);
        if (id.Exists && !id.Regular)
            continue;
        for (std::size_t j = 0; j < outputs.size(); ++j)
            if (Same(id, outputs[j]))
                Refuse(out, *named[j], "");
        outputs.push_back(std::move(id));
        named.push_back(&out);
    }
    if (outputs.empty())
        return;
    for (const TRunFile &in : Inputs) {
        if (in.Path.empty())
            continue;
        const TIdentity id = IdentityOf(in.Path);
        for (std::size_t j = 0; j < outputs.size(); ++j)
            if (Same(id, outputs[j]))
                Refuse(*named[j], in, ", an input of this run");
    }
}

} // namespace quintrel
