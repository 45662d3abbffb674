// The stand-ins under the calls' names on Windows. Callers reach MoveFileExA,
// Sleep, CreateFileA and FlushFileBuffers through their import addresses
// (__imp_MoveFileExA...); all eight names are defined here, so the linker takes none of them from kernel32's
// import library (move_stand_in_real_windows.cpp finds the real calls at run
// time). <windows.h> stays out: it declares the functions as imported. This file
// is kept out of link-time optimisation, which would drop the addresses.
extern "C" {
int StandInMoveFileExA(const char* from, const char* to, unsigned long flags);
void StandInSleep(unsigned long milliseconds);
int StandInFlushFileBuffers(void* file);
void* StandInCreateFileA(const char* path, unsigned long access, unsigned long share, void* security,
                         unsigned long disposition, unsigned long flags, void* templateFile);

int MoveFileExA(const char* from, const char* to, unsigned long flags) { return StandInMoveFileExA(from, to, flags); }
void Sleep(unsigned long milliseconds) { StandInSleep(milliseconds); }
void* __imp_MoveFileExA = reinterpret_cast<void*>(&MoveFileExA);
void* __imp_Sleep = reinterpret_cast<void*>(&Sleep);
void* CreateFileA(const char* path, unsigned long access, unsigned long share, void* security,
                  unsigned long disposition, unsigned long flags, void* templateFile) {
    return StandInCreateFileA(path, access, share, security, disposition, flags, templateFile);
}
void* __imp_CreateFileA = reinterpret_cast<void*>(&CreateFileA);
int FlushFileBuffers(void* file) { return StandInFlushFileBuffers(file); }
void* __imp_FlushFileBuffers = reinterpret_cast<void*>(&FlushFileBuffers);
}
