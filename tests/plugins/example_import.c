/* An import plug-in for "Zolt text" (.ztx), a tiny format of the project's own:
 *
 *   ZOLTTEXT 1
 *   # a comment
 *   P|id|given names|surname|sex|birth date|birth place
 *   F|id|husband id|wife id|child id,child id
 *
 * Ids are letters and digits (at most 20). Lines that do not fit are skipped;
 * the file is read whole (at most 1 MB) and written as GEDCOM 5.5.1 in UTF-8. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Converts a bar-separated list of persons and families to GEDCOM. The input is read into one
   buffer and cut up in place, and a table of records keeps pointers into it; two passes over that
   table then write the persons and the families. Links are stored only in the family records, so
   for each person all families are searched for the lines that point back. The buffer therefore
   has to live until the last record is written. */
#define PLUGIN_DESCRIPTION "Zolt text import"
#define PLUGIN_MAJOR 2
#define PLUGIN_MINOR 1
#define PLUGIN_SUBMINOR 5
#define PLUGIN_BUILD 7
#define PLUGIN_FLAGS ZOLT_PLUGIN_FLAG_PRERELEASE
#include "example_info.h"

#define MAX_INPUT (1024 * 1024)
/* A full P line has seven fields with its letter; text after a seventh bar is dropped. */
#define MAX_FIELDS 7
/* Reading stops once this many records are accepted; the rest of the file is ignored. */
#define MAX_RECORDS 2000

/* The pointers lead into the buffer from read_all and end with it. Only the first count entries
   belong to the line; field[0] is the letter and field[1] the id. */
typedef struct {
    char *field[MAX_FIELDS];
    int count;
} Line;

/* Ids are written into GEDCOM pointers as they are, so the check keeps out "@", blanks and empty
   ids. */
static int valid_id(const char *s)
{
    size_t n = strlen(s);
    if (n == 0 || n > 20) return 0;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9'))) return 0;
    return 1;
}

/* A GEDCOM line value: control characters dropped, "@" doubled. */
static void put_value(FILE *out, const char *s)
{
    for (; *s; ++s) {
        /* Without the cast, UTF-8 bytes from 0x80 up could be negative where char is signed, and
           would be dropped as control characters. */
        unsigned char c = (unsigned char)*s;
        if (c < 0x20 || c == 0x7F) continue;
        if (c == '@') fputc('@', out);
        fputc(c, out);
    }
}

/* Returns a zero-terminated buffer that the caller frees, or NULL when the file cannot be opened,
   memory is short or the input is over the limit. */
static char *read_all(const char *name, size_t *size)
{
    FILE *f = fopen(name, "rb");
    if (!f) return NULL;
    char *buf = malloc(MAX_INPUT + 1);
    if (!buf) {
        fclose(f);
        return NULL;
    }
    /* Asking for one byte more than allowed tells a file of exactly 1 MB from a larger one; the
       same spare byte later holds the closing zero. */
    size_t n = fread(buf, 1, MAX_INPUT + 1, f);
    fclose(f);
    if (n > MAX_INPUT) { /* too large: refused rather than cut */
        free(buf);
        return NULL;
    }
    buf[n] = 0;
    *size = n;
    return buf;
}

/* Goes by the size, not by a closing zero, because the ten-byte head read by the CanHandleFile
   export has none. */
static int is_ztx(const char *buf, size_t size)
{
    return size >= 10 && memcmp(buf, "ZOLTTEXT 1", 10) == 0;
}

ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV1CanHandleFile(const char *filename)
{
    FILE *f = fopen(filename, "rb");
    if (!f) return 0;
    char head[10];
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    return is_ztx(head, n);
}

ZOLT_PLUGIN_EXPORT ZoltBool ZoltImportPluginV1GetFilter(char *filter, uint16_t fsize)
{
    copy_text(filter, fsize, "Zolt text (*.ztx)|*.ztx");
    return 1;
}

ZOLT_PLUGIN_EXPORT void ZoltImportPluginV1(const char *filename, const char *tofilename, void *app, void *mainwindow)
{
    (void)app;
    (void)mainwindow;
    size_t size = 0;
    char *buf = read_all(filename, &size);
    if (!buf) return;
    /* Tested again here, since the converter may not rely on an earlier check. Up to this point
       the output file has not been touched. */
    if (!is_ztx(buf, size)) {
        free(buf);
        return;
    }
    /* Static because of its size, about 128,000 bytes with 8-byte pointers, which is much for a
       stack. All calls share it, so two conversions must not run at the same time. */
    static Line lines[MAX_RECORDS];
    int count = 0;
    /* A zero byte inside the file ends the reading, as strchr finds no line end beyond it. */
    for (char *p = buf; p && *p && count < MAX_RECORDS;) {
        char *end = strchr(p, '\n');
        if (end) *end = 0;
        size_t len = strlen(p);
        /* Files with CR LF line ends would otherwise carry the CR in their last field. */
        if (len && p[len - 1] == '\r') p[len - 1] = 0;
        if ((p[0] == 'P' || p[0] == 'F') && p[1] == '|') {
            /* The next free slot is filled before the line is judged; count moves on only for a
               valid id, so a refused line is overwritten by the next one. */
            Line *l = &lines[count];
            l->count = 0;
            for (char *f = p; f && l->count < MAX_FIELDS;) {
                char *bar = strchr(f, '|');
                if (bar) *bar = 0;
                l->field[l->count++] = f;
                /* "F|f1|a|b|c,d" gives five fields; a bar at the end of a line gives one more,
                   empty field. */
                f = bar ? bar + 1 : NULL;
            }
            if (l->count >= 2 && valid_id(l->field[1])) ++count;
        }
        p = end ? end + 1 : NULL;
    }
    FILE *out = fopen(tofilename, "wb");
    if (!out) {
        free(buf);
        return;
    }
    fputs("0 HEAD\n1 SOUR ZTXT\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n", out);
    for (int i = 0; i < count; ++i) {
        Line *l = &lines[i];
        if (l->field[0][0] != 'P') continue;
        /* The letter before the id keeps persons and families apart: P|1 becomes @I1@ and F|1
           becomes @F1@. */
        fprintf(out, "0 @I%s@ INDI\n1 NAME ", l->field[1]);
        if (l->count > 2) put_value(out, l->field[2]);
        fputs(" /", out);
        if (l->count > 3) put_value(out, l->field[3]);
        fputs("/\n", out);
        if (l->count > 4 && (l->field[4][0] == 'M' || l->field[4][0] == 'F') && l->field[4][1] == 0)
            fprintf(out, "1 SEX %c\n", l->field[4][0]);
        if ((l->count > 5 && l->field[5][0]) || (l->count > 6 && l->field[6][0])) {
            fputs("1 BIRT\n", out);
            if (l->count > 5 && l->field[5][0]) {
                fputs("2 DATE ", out);
                put_value(out, l->field[5]);
                fputs("\n", out);
            }
            if (l->count > 6 && l->field[6][0]) {
                fputs("2 PLAC ", out);
                put_value(out, l->field[6]);
                fputs("\n", out);
            }
        }
        /* The links from the person's side as well. */
        for (int j = 0; j < count; ++j) {
            Line *f = &lines[j];
            if (f->field[0][0] != 'F') continue;
            /* One test for both partners, so a family gives a person at most one FAMS line here. */
            if ((f->count > 2 && strcmp(f->field[2], l->field[1]) == 0) ||
                (f->count > 3 && strcmp(f->field[3], l->field[1]) == 0))
                fprintf(out, "1 FAMS @F%s@\n", f->field[1]);
            if (f->count > 4) {
                const char *c = f->field[4];
                size_t idlen = strlen(l->field[1]);
                while (*c) {
                    size_t n = strcspn(c, ",");
                    /* Lengths are compared first, so that "p1" does not match the start of "p10". */
                    if (n == idlen && strncmp(c, l->field[1], n) == 0) fprintf(out, "1 FAMC @F%s@\n", f->field[1]);
                    c += n;
                    if (*c == ',') ++c;
                }
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        Line *f = &lines[i];
        if (f->field[0][0] != 'F') continue;
        fprintf(out, "0 @F%s@ FAM\n", f->field[1]);
        /* Reading checked only the record's own id, so the ids it refers to are checked here; an
           empty one gives no line. */
        if (f->count > 2 && valid_id(f->field[2])) fprintf(out, "1 HUSB @I%s@\n", f->field[2]);
        if (f->count > 3 && valid_id(f->field[3])) fprintf(out, "1 WIFE @I%s@\n", f->field[3]);
        if (f->count > 4) {
            char *c = f->field[4];
            while (*c) {
                size_t n = strcspn(c, ",");
                char save = c[n];
                /* The child's id is closed with a zero for the check and the output, then the old
                   character is put back, so that the loop still sees the comma or the end of the
                   list. */
                c[n] = 0;
                if (valid_id(c)) fprintf(out, "1 CHIL @I%s@\n", c);
                c[n] = save;
                c += n;
                if (*c == ',') ++c;
            }
        }
    }
    fputs("0 TRLR\n", out);
    fclose(out);
    /* Only now, since every record's fields point into this buffer. */
    free(buf);
}
