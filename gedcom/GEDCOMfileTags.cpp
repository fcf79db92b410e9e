/*
 * Turns the tag text of a GEDCOM line into a small number, using a fixed table whose row index is
 * the code and in which some rows also carry a long form. The rows are loaded into a trie, either
 * ahead of time or by the first lookup. A lookup packs a tag of up to eight bytes into an integer
 * and asks a per-thread memo first, walking the trie only on a miss; longer tags go straight to
 * the trie. A shared generation counter ties the memos to the current trie, so building or freeing
 * it makes them stale. Building and freeing must not overlap with lookups on other threads.
 */
#include "gedcom/GEDCOMfileTags.h"

#include "model/StringHashTable.h"

#include <atomic>

// The order is that of the codes, which the readers rely on; it is not quite
// alphabetical. Row 0 matches nothing.
const TGEDCOMTag GEDCOMTags[GEDCOMTagCount] = {
    {"", nullptr},               // 0: no tag matches
    {"ABBR", nullptr},           // 1
    {"_ABBR", nullptr},          // 2
    {"ADDR", "ADDRESS"},         // 3
    {"ADR1", "ADDRESS1"},        // 4
    {"ADR2", nullptr},           // 5
    {"ADR3", nullptr},           // 6
    {"ADR4", nullptr},           // 7
    {"_ADR", nullptr},           // 8
    {"ADOP", "ADOPTION"},        // 9
    {"AFN", nullptr},            // 10
    {"AGE", nullptr},            // 11
    {"AGNC", nullptr},           // 12
    {"_AKA", nullptr},           // 13
    {"_AKAN", nullptr},          // 14
    {"ALIA", "ALIAS"},           // 15
    {"_ALIA", nullptr},          // 16
    {"ANCE", nullptr},           // 17
    {"ANUL", nullptr},           // 18
    {"ASSO", nullptr},           // 19
    {"_ASSO", nullptr},          // 20
    {"AUDIO", nullptr},          // 21
    {"AUTH", "AUTHOR"},          // 22
    {"_AUTO", nullptr},          // 23
    {"_AUTODELETE", nullptr},    // 24
    {"_AUTOTEXT", nullptr},      // 25
    {"BAPL", nullptr},           // 26
    {"BAPM", "BAPTISM"},         // 27
    {"BARM", nullptr},           // 28
    {"BASM", nullptr},           // 29
    {"BATM", nullptr},           // 30
    {"BIRT", "BIRTH"},           // 31
    {"BLES", nullptr},           // 32
    {"BURI", "BURIAL"},          // 33
    {"_BUCH", nullptr},          // 34
    {"CAST", nullptr},           // 35
    {"CAUS", "CAUSE"},           // 36
    {"CENS", nullptr},           // 37
    {"CHAN", nullptr},           // 38
    {"CHAR", "CHARACTER"},       // 39
    {"CHIL", "CHILD"},           // 40
    {"CHR", "CHRISTENING"},      // 41
    {"CHRA", nullptr},           // 42
    {"_CHUR", nullptr},          // 43
    {"CLAW", nullptr},           // 44
    {"CNTC", nullptr},           // 45
    {"CSTA", nullptr},           // 46
    {"_CWITN", nullptr},         // 47
    {"CITY", nullptr},           // 48
    {"COMM", nullptr},           // 49
    {"_COM", nullptr},           // 50
    {"_COMM", nullptr},          // 51
    {"CONC", "CONCATENATION"},   // 52
    {"CONF", "CONFIRMATION"},    // 53
    {"_CONFIDENTIAL", nullptr},  // 54
    {"CONL", nullptr},           // 55
    {"CONT", "CONTINUED"},       // 56
    {"COPR", nullptr},           // 57
    {"CORP", "CORPORATE"},       // 58
    {"_COR", nullptr},           // 59
    {"_COU", nullptr},           // 60
    {"CREA", nullptr},           // 61
    {"_CREAT", nullptr},         // 62
    {"CREM", nullptr},           // 63
    {"CTRY", nullptr},           // 64
    {"DATA", nullptr},           // 65
    {"DATE", nullptr},           // 66
    {"_DCAUSE", nullptr},        // 67
    {"DEAT", "DEATH"},           // 68
    {"DEST", "DESTINATION"},     // 69
    {"_DEP", nullptr},           // 70
    {"DIV", "DIVORCE"},          // 71
    {"DIVF", nullptr},           // 72
    {"DOC", nullptr},            // 73
    {"DSCR", nullptr},           // 74
    {"EDUC", "EDUCATION"},       // 75
    {"ENGA", "ENGAGEMENT"},      // 76
    {"EMA", nullptr},            // 77
    {"EMAI", nullptr},           // 78
    {"EMAIL", nullptr},          // 79
    {"_EMAIL", nullptr},         // 80
    {"EMAL", nullptr},           // 81
    {"_EML", nullptr},           // 82
    {"EMIG", nullptr},           // 83
    {"ENDL", nullptr},           // 84
    {"EVEN", "EVENT"},           // 85
    {"_EXP", nullptr},           // 86
    {"FACT", nullptr},           // 87
    {"FAMC", "FAMILY_CHILD"},    // 88
    {"FAMS", "FAMILY_SPOUSE"},   // 89
    {"FAM", "FAMILY"},           // 90
    {"FAX", nullptr},            // 91
    {"FCOM", "FIRST_COMMUNION"}, // 92
    {"FILE", nullptr},           // 93
    {"FONE", nullptr},           // 94
    {"FORM", nullptr},           // 95
    {"_FOOT", nullptr},          // 96
    {"_FREL", nullptr},          // 97
    {"GEDC", nullptr},           // 98
    {"GIVN", nullptr},           // 99
    {"GRAD", nullptr},           // 100
    {"_GODF", nullptr},          // 101
    {"_GODP", nullptr},          // 102
    {"HEAD", "HEADER"},          // 103
    {"_HEIM", nullptr},          // 104
    {"_HOME", nullptr},          // 105
    {"HUSB", "HUSBAND"},         // 106
    {"IDNO", nullptr},           // 107
    {"INDI", "INDIVIDUAL"},      // 108
    {"IMMI", nullptr},           // 109
    {"LABL", nullptr},           // 110
    {"_LAD", nullptr},           // 111
    {"_LAM", nullptr},           // 112
    {"LANG", "LANGUAGE"},        // 113
    {"_LAS", nullptr},           // 114
    {"LATI", nullptr},           // 115
    {"Lineage-Linked", nullptr}, // 116
    {"_LIV", nullptr},           // 117
    {"_LOC", nullptr},           // 118
    {"_LOD", nullptr},           // 119
    {"_LOM", nullptr},           // 120
    {"LONG", nullptr},           // 121
    {"_LOS", nullptr},           // 122
    {"MAP", nullptr},            // 123
    {"MARB", nullptr},           // 124
    {"MARC", nullptr},           // 125
    {"MARL", nullptr},           // 126
    {"MARR", "MARRIAGE"},        // 127
    {"_MARR", nullptr},          // 128
    {"MARS", nullptr},           // 129
    {"MEDI", nullptr},           // 130
    {"_MODIF", nullptr},         // 131
    {"_MREL", nullptr},          // 132
    {"_MSTAT", nullptr},         // 133
    {"_MARNM", "_HEIRATNAME"},   // 134
    {"_MWITN", nullptr},         // 135
    {"NAME", nullptr},           // 136
    {"_NAME", nullptr},          // 137
    {"NAMS", nullptr},           // 138
    {"NATI", nullptr},           // 139
    {"NATU", nullptr},           // 140
    {"_NAVI", nullptr},          // 141
    {"_NAVM", nullptr},          // 142
    {"NCHI", nullptr},           // 143
    {"NICK", nullptr},           // 144
    {"NMR", nullptr},            // 145
    {"NOTE", nullptr},           // 146
    {"NOTP", nullptr},           // 147
    {"NPFX", nullptr},           // 148
    {"NSFX", nullptr},           // 149
    {"OBJE", nullptr},           // 150
    {"OCCU", "OCCUPATION"},      // 151
    {"ORDI", nullptr},           // 152
    {"ORDN", nullptr},           // 153
    {"_ORI", nullptr},           // 154
    {"PAGE", nullptr},           // 155
    {"PEDI", nullptr},           // 156
    {"_PERC", nullptr},          // 157
    {"PHON", "PHONE"},           // 158
    {"PHOTO", nullptr},          // 159
    {"_PHOTO", nullptr},         // 160
    {"PLAC", "PLACE"},           // 161
    {"_PLAC", nullptr},          // 162
    {"_PLAC_DEFN", nullptr},     // 163
    {"_PLZ", nullptr},           // 164
    {"POST", "_POST"},           // 165
    {"_PREF", nullptr},          // 166
    {"_PRI", "_PRIMARY"},        // 167
    {"_PRIO", nullptr},          // 168
    {"PROB", nullptr},           // 169
    {"PROP", nullptr},           // 170
    {"PUBL", nullptr},           // 171
    {"PUBR", nullptr},           // 172
    {"QUAY", nullptr},           // 173
    {"_REC", nullptr},           // 174
    {"_REGNR", nullptr},         // 175
    {"REFN", nullptr},           // 176
    {"RELA", nullptr},           // 177
    {"RELI", "RELIGION"},        // 178
    {"REPO", "REPOSITORY"},      // 179
    {"RESI", "RESIDENCE"},       // 180
    {"RESN", nullptr},           // 181
    {"_RESN", nullptr},          // 182
    {"RETI", nullptr},           // 183
    {"RIN", nullptr},            // 184
    {"RFN", nullptr},            // 185
    {"_RUFNAME", nullptr},       // 186
    {"_RMARR", nullptr},         // 187
    {"ROLE", nullptr},           // 188
    {"ROMN", nullptr},           // 189
    {"_ROOT", nullptr},          // 190
    {"_RWITN", nullptr},         // 191
    {"SCHEMA", "_SCHEMA"},       // 192
    {"SECG", nullptr},           // 193
    {"SEX", nullptr},            // 194
    {"_SHAR", nullptr},          // 195
    {"_SIC", nullptr},           // 196
    {"SLGC", nullptr},           // 197
    {"SLGS", nullptr},           // 198
    {"SOUR", "SOURCE"},          // 199
    {"SPFX", nullptr},           // 200
    {"SSN", nullptr},            // 201
    {"STAE", nullptr},           // 202
    {"_STAM", nullptr},          // 203
    {"STAT", nullptr},           // 204
    {"_STAT", nullptr},          // 205
    {"_STP", nullptr},           // 206
    {"_STR", nullptr},           // 207
    {"SUBM", nullptr},           // 208
    {"SUBN", nullptr},           // 209
    {"SURB", nullptr},           // 210
    {"SURN", nullptr},           // 211
    {"_SURN", nullptr},          // 212
    {"TASK", nullptr},           // 213
    {"_TASK", nullptr},          // 214
    {"TEMP", nullptr},           // 215
    {"TEXT", nullptr},           // 216
    {"TIME", nullptr},           // 217
    {"TITL", "TITLE"},           // 218
    {"_TITL2", nullptr},         // 219
    {"_TITL3", nullptr},         // 220
    {"_TITRE", nullptr},         // 221
    {"_TODO", nullptr},          // 222
    {"TRLR", "TRAILER"},         // 223
    {"TYPE", nullptr},           // 224
    {"_TYPE", nullptr},          // 225
    {"_UID", "UID"},             // 226
    {"UMAR", nullptr},           // 227
    {"URL", nullptr},            // 228
    {"UTYP", nullptr},           // 229
    {"VER", nullptr},            // 230
    {"VERS", nullptr},           // 231
    {"_VWMAST", nullptr},        // 232
    {"WIFE", nullptr},           // 233
    {"WILL", nullptr},           // 234
    {"_WTN", nullptr},           // 235
    {"_WITN", nullptr},          // 236
    {"_WITNC", nullptr},         // 237
    {"_WITNM", nullptr},         // 238
    {"_WITNR", nullptr},         // 239
    {"WWW", nullptr},            // 240
    {"_WWW", nullptr},           // 241
    {"_ZUS", nullptr},           // 242
};

// Null means not built. InitGEDCOMTagTrie allocates the trie and FinalizeGEDCOMfile deletes it, so
// nobody else may free it or keep a copy of the pointer past that call.
TStringHashTable *GEDCOMTagTrie = nullptr;

namespace
{

// Answers of the trie for short tags, so that most lines need no trie walk. Bumped
// whenever the trie is built or freed.
std::atomic<unsigned> trieGeneration{1};

// A direct-mapped cache: each key has exactly one possible slot, and a second tag hashing to the
// same slot simply replaces the first. A clash therefore costs another trie walk but never gives a
// wrong code, because the full key is compared.
struct TagMemo {
    static constexpr int Bits = 9;
    struct Entry {
        // The packed bytes of the tag. Zero marks an unused slot, which works because a lookup
        // with key zero returns before it reaches the memo.
        quint64 key = 0;
        // One byte is enough while the highest code is 242; codes above 255 would be cut off here
        // and in the return type of GEDCOMTagCode.
        quint8 code = 0;
    };
    // The value of trieGeneration the entries belong to. It starts at 0 while the counter starts
    // at 1, so a new thread's memo counts as stale at its first lookup.
    unsigned generation = 0;
    Entry entries[1 << Bits];
};

// One memo per thread, so entries are read and written without a lock. No thread can clear
// another's memo; each notices the changed generation at its own next lookup.
thread_local TagMemo tagMemo;

} // namespace

// Builds the trie from the table. A repeated call changes nothing while a trie exists, and after
// FinalizeGEDCOMfile the next call builds a new one.
void InitGEDCOMTagTrie()
{
    if (GEDCOMTagTrie) return;
    trieGeneration.fetch_add(1);
    auto *trie = new TStringHashTable;
    for (int code = 0; code < GEDCOMTagCount; ++code) {
        // The row index becomes the stored code, so moving a row changes the code of every row it
        // passes. Tag and long form share one code: "ADDR" and "ADDRESS" both give 3, and a caller
        // cannot tell from the code which one the file used.
        trie->Add(QByteArray(GEDCOMTags[code].tag), code);
        if (GEDCOMTags[code].alias) trie->Add(QByteArray(GEDCOMTags[code].alias), code);
    }
    // Assigned only after the loop, so a non-null pointer stands for a completely filled trie,
    // which the early return above and the check in GEDCOMTagCode rely on.
    GEDCOMTagTrie = trie;
}

// Frees the trie. It may be called without a trie or twice, since deleting null does nothing; a
// later lookup builds the trie again.
void FinalizeGEDCOMfile()
{
    delete GEDCOMTagTrie;
    // Without this reset InitGEDCOMTagTrie would return early and lookups would walk freed memory.
    GEDCOMTagTrie = nullptr;
    trieGeneration.fetch_add(1);
}

// Returns the code of a tag or long form, 0 when the text is empty or starts with a blank. The
// text must not be null and must end with a zero byte or a blank; what follows the blank has no
// influence, so "NAME" and "NAME John" give the same code.
quint8 GEDCOMTagCode(const char *tag)
{
    // Has to come before the generation is read below, because building the trie raises the
    // counter, and before either call of Get, which needs the pointer.
    if (!GEDCOMTagTrie) InitGEDCOMTagTrie();
    // No tag holds a blank, so the walk never passes one: the answer depends only on
    // the bytes before the first blank or the end, which for short tags form the key.
    quint64 key = 0;
    // After the loop n is the tag's length, capped at 8.
    int n = 0;
    for (; n < 8; ++n) {
        // Unsigned, because a negative char from a byte above 127 would be sign-extended when
        // widened and overwrite the higher bytes of the key.
        const auto ch = static_cast<unsigned char>(tag[n]);
        if (ch == 0 || ch == ' ') break;
        // The first character lands in the lowest byte: "SEX" (0x53, 0x45, 0x58) gives 0x584553.
        // As no packed byte is zero, tags of different length or text always get different keys.
        key |= quint64(ch) << (8 * n);
    }
    if (key == 0) return 0;
    // The key holds only eight bytes, so a longer tag must bypass the memo; otherwise "_AUTOTEXT"
    // would share a key with "_AUTOTEX". "ADDRESS1" has exactly eight characters and still uses
    // the memo. Reading tag[8] stays within the text, as the eight bytes before it were not zero.
    if (n == 8 && tag[8] != 0 && tag[8] != ' ') return quint8(GEDCOMTagTrie->Get(tag));

    TagMemo &memo = tagMemo;
    const unsigned generation = trieGeneration.load(std::memory_order_relaxed);
    // Inequality is enough, since the counter only moves on: a first build raises it from 1 to 2,
    // freeing to 3, the next build to 4. A memo filled at 2 is thus emptied before it answers for
    // the trie of 4.
    if (memo.generation != generation) {
        for (TagMemo::Entry &e : memo.entries)
            e = TagMemo::Entry();
        memo.generation = generation;
    }
    // The product wraps at 64 bits and the shift by 55 keeps its top nine bits, an index from 0 to
    // 511 that always fits the array. The low bits would spread badly: the lowest nine depend only
    // on the first character and one bit of the second, so tags starting with "_" would crowd into
    // two slots.
    TagMemo::Entry &e = memo.entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - TagMemo::Bits)];
    // Covers both an unused slot and one held by another tag. Whatever the trie answers is stored,
    // so a repeated tag without a row in the table is also answered from the memo.
    if (e.key != key) {
        e.key = key;
        e.code = quint8(GEDCOMTagTrie->Get(tag));
    }
    return e.code;
}
