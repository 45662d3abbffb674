// The stand-ins under the calls' names on Windows. Callers reach MoveFileExA and
// Sleep through their import addresses, __imp_MoveFileExA and __imp_Sleep; all
// four names are defined here, so the linker takes none of them from kernel32's
// import library (move_stand_in_real_windows.cpp finds the real calls at run
// time). <windows.h> stays out: it declares the functions as imported. This file
// is kept out of link-time optimisation, which would drop the addresses.
extern "C" {
int StandInMoveFileExA(const char* from, const char* to, unsigned long flags);
void StandInSleep(unsigned long milliseconds);

int MoveFileExA(const char* from, const char* to, unsigned long flags) { return StandInMoveFileExA(from, to, flags); }
void Sleep(unsigned long milliseconds) { StandInSleep(milliseconds); }
void* __imp_MoveFileExA = reinterpret_cast<void*>(&MoveFileExA);
void* __imp_Sleep = reinterpret_cast<void*>(&Sleep);
}
