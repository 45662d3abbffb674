// Fonts: a file counts as many fonts as FreeType finds faces in it, and the
// registrations live in this process only, one withdrawn per removal call. With
// no session of programs to share them, a registration for the session
// (no FR_PRIVATE) is kept like a private one; as on Windows, a removal names the
// flags the file was added with. While a file is registered the layer holds it
// in use (HoldFile), as GDI does: it is neither moved, replaced nor deleted
// until every font added from it is withdrawn.
// Both calls are traced (TRACED_CALL), as wine's relay trace shows them.
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>

#include "platform/posix/posix_layer.h"

using namespace posix_layer;

namespace {

// FreeType is opened on the first font, as Windows loads GDI32 then, so that a
// start-up without fonts does not load it and the libraries it needs.
struct FREETYPE {
    decltype(&FT_Init_FreeType) Init;
    decltype(&FT_New_Face) NewFace;
    decltype(&FT_Done_Face) DoneFace;
    decltype(&FT_Done_FreeType) Done;
};

// Null when the system's library is missing: then no file holds a font.
const FREETYPE* FreeType() {
    static const FREETYPE* const loaded = []() -> const FREETYPE* {
        void* library = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        TraceLibraryLoaded("libfreetype.so.6", library);
        static FREETYPE functions{reinterpret_cast<decltype(&FT_Init_FreeType)>(dlsym(library, "FT_Init_FreeType")),
                                  reinterpret_cast<decltype(&FT_New_Face)>(dlsym(library, "FT_New_Face")),
                                  reinterpret_cast<decltype(&FT_Done_Face)>(dlsym(library, "FT_Done_Face")),
                                  reinterpret_cast<decltype(&FT_Done_FreeType)>(dlsym(library, "FT_Done_FreeType"))};
        if (!functions.Init || !functions.NewFace || !functions.DoneFace || !functions.Done) return nullptr;
        return &functions;
    }();
    return loaded;
}

struct REGISTRATION {
    int count = 0;      // fonts added and not yet withdrawn
    struct stat file;   // the file held meanwhile
};

// By flags and path.
std::map<std::pair<DWORD, std::string>, REGISTRATION>& Registrations() {
    static std::map<std::pair<DWORD, std::string>, REGISTRATION> registrations;
    return registrations;
}

// The faces of the file at path, and which file that is (file).
int CountFaces(const std::string& path, struct stat& file) {
    const FREETYPE* freeType = FreeType();
    if (freeType == nullptr) return 0;
    // Opened without blocking and held while FreeType reads it through the open
    // descriptor, so a FIFO in the fonts folder neither stalls nor counts.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return 0;
    }
    file = status;
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    FT_Library library = nullptr;
    if (freeType->Init(&library) != 0) {
        close(fd);
        return 0;
    }
    FT_Face face = nullptr;
    int faces = 0;
    // Face index -1 only asks how many faces the file holds.
    if (freeType->NewFace(library, opened.c_str(), -1, &face) == 0) {
        faces = static_cast<int>(face->num_faces);
        freeType->DoneFace(face);
    }
    freeType->Done(library);
    close(fd);
    return faces;
}

}  // namespace

int AddFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved) {
    TRACED_CALL call("gdi32.AddFontResourceExA",
                     {TRACED_CALL::Text(path), TRACED_CALL::Value(flags), TRACED_CALL::Value(reserved)});
    if (path == nullptr) return call.Return(0);
    struct stat file;
    const int faces = CountFaces(ToSystemPath(path), file);
    if (faces > 0) {
        REGISTRATION& registration = Registrations()[{flags, path}];
        if (registration.count == 0) {
            registration.file = file;
            HoldFile(file);
        }
        registration.count += faces;
    }
    return call.Return(faces);
}

BOOL RemoveFontResourceExA(LPCSTR path, DWORD flags, LPVOID reserved) {
    TRACED_CALL call("gdi32.RemoveFontResourceExA",
                     {TRACED_CALL::Text(path), TRACED_CALL::Value(flags), TRACED_CALL::Value(reserved)});
    if (path == nullptr) return call.Return(FALSE);
    auto found = Registrations().find({flags, path});
    if (found == Registrations().end()) return call.Return(FALSE);
    if (--found->second.count == 0) {
        LetGoOfFile(found->second.file);
        Registrations().erase(found);
    }
    return call.Return(TRUE);
}
