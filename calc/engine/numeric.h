// The numeric engine: every number of the program is an 80-bit extended real
// kept on the number half of the value stack. Two complete sets of routines
// exist, one on the processor's extended format and one in software on the
// same 10-byte format; start-up picks one and copies it into NumPrimTable,
// and every caller goes through that table afterwards.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Engine mode word values.
constexpr uint16_t kNumEngineProcessor = 0;
constexpr uint16_t kNumEngineSoftware = 2;

// Start-up fails with this message when no engine can run.

// The routines of one engine, in slot order 0..64. "Top" is the newest
// number, "second" the one beneath it. Tagged slots also screen and update
// the value stack's tags; the others touch numbers only.
struct NumPrimSlots {
    void (*init)();                                   // 0
    void (*pushZero)();                               // 1
    void (*pushOne)();                                // 2
    void (*pushPi)();                                 // 3
    void (*pushInt16)(const void* src);               // 4  2 bytes LE
    void (*popInt16)(void* dst);                      // 5  rounded to nearest even
    void (*pushWord)(const void* src);                // 6  2 bytes LE, unsigned
    void (*pushLong)(int32_t v);                      // 7
    int32_t (*popLong)();                             // 8  rounded to nearest even
    void (*pushFloat)(const void* src);               // 9  4 bytes LE
    void (*popFloat)(void* dst);                      // 10
    void (*pushDouble)(const void* src);              // 11 8 bytes LE
    int (*popDouble)(void* dst);                      // 12 1 normal/zero, 0 out of range
    void (*pushReal)(const void* src);                // 13 10 bytes LE
    void (*popReal)(void* dst);                       // 14
    void (*pushPacked)(uint16_t packed);              // 15
    uint16_t (*popPacked)();                          // 16 0: no exact form, number kept
    void (*drop)();                                   // 17
    void (*swap)();                                   // 18
    void (*dup)();                                    // 19
    void (*exchange)(int n);                          // 20
    void (*pick)(int n);                              // 21
    void (*trunc)();                                  // 22 toward zero after the nudge
    void (*frac)();                                   // 23
    void (*add)();                                    // 24 tagged
    void (*sub)();                                    // 25 tagged
    void (*mul)();                                    // 26 tagged
    void (*mulLong)(int32_t v);                       // 27
    void (*div)();                                    // 28 tagged
    void (*mod)();                                    // 29
    void (*sqrt)();                                   // 30
    void (*neg)();                                    // 31
    void (*abs)();                                    // 32
    void (*ln)();                                     // 33
    void (*log10)();                                  // 34
    void (*pow)();                                    // 35 tagged
    void (*exp)();                                    // 36
    void (*sin)();                                    // 37
    void (*cos)();                                    // 38
    void (*tan)();                                    // 39
    void (*asin)();                                   // 40
    void (*acos)();                                   // 41
    void (*atan2)();                                  // 42 angle of (second, top)
    void (*logicAnd)();                               // 43 tagged
    void (*logicOr)();                                // 44 tagged
    void (*logicNot)();                               // 45
    void (*min)();                                    // 46 tagged
    void (*max)();                                    // 47 tagged
    int (*isZero)();                                  // 48
    int (*cmpInt16)(int16_t v);                       // 49
    int (*cmpLong)(int32_t v);                        // 50
    int (*cmp)();                                     // 51 top against second
    int (*popDecimal)(uint8_t* rec, int digits);      // 52 0, or 1 with the number kept
    void (*pushDecimal)(const uint8_t* rec);          // 53
    int (*decimalExponent)();                         // 54
    int (*sign)();                                    // 55
    void (*round)(int places);                        // 56
    void (*pushFraction)(uint32_t u);                 // 57 u / 2^32
    void (*pushErrSlot)();                            // 58 the 0 under ERR and NA
    uint16_t (*status1)();                            // 59 always 0
    uint16_t (*status2)();                            // 60 always 0
    void (*saveState)();                              // 61
    void (*restoreState)();                           // 62
    void (*pushRealTagged)(const void* src);          // 63 number and tag 1
    void (*dropValue)();                              // 64 drops a whole stack value
};

// The routine table every caller goes through.
extern NumPrimSlots NumPrimTable;
// The two constant sets.
extern const NumPrimSlots kNumPrimProcessor;
extern const NumPrimSlots kNumPrimSoftware;

// 0: processor engine kept (answers 0); 2: software engine copied in
// (answers 0); any other mode answers 1.
int NumEngineSelect(int mode);
// The selected engine's mode word; kept in a variable of its own so that
// hot paths can test it without a call.
extern uint16_t g_numEngineMode;
inline uint16_t NumEngineMode() { return g_numEngineMode; }
// Start-up's choice: the software engine when the switch asks for it, else
// the processor engine (falling back to software). 0 or kErrCannotLoad.
ErrCode NumEngineChoose(bool softwareSwitch);

// The 14-digit compatibility rounding of numbers read from older files: the
// file reader sets the flag while a file that asks for it is read.
void NumSetRound14(bool on);
void RealRoundCompat(uint8_t* real10);
// Rounds the top number of the value stack to n significant digits; a
// number without a usable decimal exponent (zero, beyond 10^+-100) stays.
void ValRoundSignificant(int n);

// ---- The packed cell number -------------------------------------------
// bit 0 clear: bits 1-15 are a signed integer (-16384..16383);
// bit 0 set: bits 4-15 a signed 12-bit m, bits 1-3 the scale:
//   0 m*5000, 1 m*500, 2 m/20, 3 m/200, 4 m/2000, 5 m/20000, 6 m/16, 7 m/64.
// Zero packs as 0x000D; 0 means "no exact packed form".
constexpr uint16_t kPackedZero = 0x000D;

// A packed number as the processor engine unpacks it (its pushPacked slot
// and the evaluator's fast path both use this, so they agree bit for bit).
inline long double NumPackedToLd(uint16_t p) {
    int16_t s = static_cast<int16_t>(p);
    if (!(p & 1)) return static_cast<long double>(s >> 1);
    long double m = static_cast<long double>(s >> 4);
    switch ((p >> 1) & 7) {
        case 0: return m * 5000.0L;
        case 1: return m * 500.0L;
        case 2: return m / 20.0L;
        case 3: return m / 200.0L;
        case 4: return m / 2000.0L;
        case 5: return m / 20000.0L;
        case 6: return m / 16.0L;
        default: return m / 64.0L;
    }
}

// Powers of ten 10^0 .. 10^117 come from the engine's table; decimal
// scalings (rounding places, digit-record scales) stay within +-kPow10Max.
constexpr int kPow10Max = 117;

// ---- The decimal digit record (20 bytes) ------------------------------
// byte 0 sign ('+', anything else negative), bytes 1..18 ASCII digits, most
// significant first, byte 19 signed decimal scale k: value = digits * 10^k.
constexpr int kDecimalRecordBytes = 20;
constexpr int kDecimalDigits = 18;

// ---- Thin exported entry routines (one per commonly used slot) ---------
inline void NumAdd() { NumPrimTable.add(); }
inline void NumSub() { NumPrimTable.sub(); }
inline void NumMul() { NumPrimTable.mul(); }
inline void NumDiv() { NumPrimTable.div(); }
inline void NumTrunc() { NumPrimTable.trunc(); }
inline void NumRound(int places) { NumPrimTable.round(places); }
inline int NumCompare() { return NumPrimTable.cmp(); }
inline int NumSign() { return NumPrimTable.sign(); }
