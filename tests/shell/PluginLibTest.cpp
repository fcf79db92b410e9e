/*
 * Runs the plug-in list TPlugIns against real shared libraries, which the tests copy, cut short or
 * patch into temporary folders. A test fills the program or user folder, calls Initialize or
 * ReLoad and then reads the outcome from the loaded plug-ins, the reasons in FLog, the probe
 * counter and the cache folder. A file has to pass checks of the file itself and a probe in a
 * helper process before it is loaded from a private copy; refusals are remembered on disk. The
 * last test calls the text and filter functions directly, without any library.
 */
#include "shell/PluginLib.h"

#include "controls/LanguageTexts.h"
#include "model/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The macro has to be a string literal, since it is joined with the slash at compile time.
QString built(const QString &name)
{
    return QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/") + name + QStringLiteral(".so");
}

// A program folder and a user folder of plug-ins, and a cache for the copies.
class PluginLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        prog = base.filePath(QStringLiteral("prog"));
        user = base.filePath(QStringLiteral("user"));
        makeFolder(prog);
        makeFolder(user);
        // Only the path is set; the folder itself is not made here.
        list.FCacheDirectory = base.filePath(QStringLiteral("cache/plugins"));
        ASSERT_TRUE(QFileInfo::exists(built(QStringLiteral("example_action")))) << "test plug-ins not built";
    }

    static void makeFolder(const QString &path)
    {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700); // whatever the umask
    }
    // Copies a built plug-in into folder under the given name.
    static QString install(const QString &plugin, const QString &folder, const QString &as, mode_t mode = 0755)
    {
        const QString to = QDir(folder).filePath(as);
        // QFile::copy does not overwrite, and several tests install a second plug-in under a name
        // already taken.
        QFile::remove(to);
        // The copy takes over the permissions of its source, so the wanted mode is set afterwards.
        EXPECT_TRUE(QFile::copy(built(plugin), to)) << plugin.toStdString();
        ::chmod(QFile::encodeName(to).constData(), mode);
        return to;
    }
    // Returns void because ASSERT_TRUE can only be used in such functions. A failure leaves this
    // helper, not the test that called it.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so callers cannot tell a missing file from an
    // empty one.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The slash before and the blank after the name make the match exact: "x.so" does not find a
    // line about "/ax.so". Without a match the result is empty, and a check for a reason in it
    // fails.
    QString logLine(const QString &file) const
    {
        for (const QString &l : list.FLog)
            if (l.contains(u'/' + file + u' ')) return l;
        return {};
    }
    // Keeps the order of the list, so comparing with it checks the load order as well.
    QStringList names() const
    {
        QStringList r;
        for (int i = 0; i < list.Count(); ++i) r.append(QFileInfo(list.GetPlugin(i)->DLLname()).fileName());
        return r;
    }
    // Hidden entries count too. A folder that does not exist also gives true.
    bool cacheIsEmpty() const
    {
        return QDir(list.FCacheDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }

    // Declared before list and thus destroyed after it: the plug-ins are released before their
    // folders are removed.
    QTemporaryDir base;
    QString prog, user;
    TPlugIns list;
};
} // namespace

TEST_F(PluginLibTest, LoadsTheExamplesAndSkipsEveryUnfitFileWithAReason)
{
    install(QStringLiteral("example_import"), prog, QStringLiteral("example_import.so"));
    install(QStringLiteral("example_action"), prog, QStringLiteral("example_action.so"));
    // With 71 bytes this is longer than the 64 of an ELF header, so its size alone is no ground to
    // refuse it.
    writeBytes(QDir(prog).filePath(QStringLiteral("x.so")), QByteArray("this is only text, long enough to be taken for a header if it were one\n"));
    QByteArray lib = readBytes(built(QStringLiteral("example_action")));
    // Cut right after the program headers: the first segment then runs past the end,
    // whichever linker laid the library out.
    Elf64_Ehdr eh;
    ASSERT_GE(lib.size(), qsizetype(sizeof eh));
    // Copied instead of cast, as the bytes of the array need not be aligned for the structure.
    std::memcpy(&eh, lib.constData(), sizeof eh);
    // With nine program headers, for example, 64 + 9 * 56 = 568 bytes remain.
    writeBytes(QDir(prog).filePath(QStringLiteral("damaged.so")), lib.left(qsizetype(eh.e_phoff + eh.e_phnum * eh.e_phentsize)));
    QByteArray foreign = lib;
    const quint16 sparc = EM_SPARCV9;
    // Only the two bytes of the machine field change, so nothing else in the file can be the cause
    // of the refusal.
    std::memcpy(foreign.data() + offsetof(Elf64_Ehdr, e_machine), &sparc, 2);
    writeBytes(QDir(prog).filePath(QStringLiteral("foreign.so")), foreign);
    // The target is relative and names a neighbour that loads by itself; being a link is the only
    // thing wrong with this entry.
    ASSERT_EQ(::symlink("example_action.so", QFile::encodeName(QDir(prog).filePath(QStringLiteral("link.so"))).constData()), 0);
    // The same library again, but the group may write to it.
    install(QStringLiteral("example_action"), prog, QStringLiteral("group.so"), 0775);
    install(QStringLiteral("example_action"), prog, QStringLiteral(".hidden.so"));
    install(QStringLiteral("example_action"), prog, QStringLiteral("notes.txt"));

    // Given with a trailing slash here and without one in later tests; the names of the plug-ins
    // must come out the same.
    list.Initialize(prog + u'/');
    // In order of name, not of installation: example_import.so was copied first.
    EXPECT_EQ(names(), QStringList({"example_action.so", "example_import.so"}));
    const struct {
        const char *file;
        const char *reason;
    } skipped[] = {
        {"x.so", "not an ELF file"},
        {"damaged.so", "outside the file"},
        {"foreign.so", "another machine"},
        {"link.so", "symbolic link"},
        {"group.so", "writable by others"},
    };
    for (const auto &s : skipped)
        EXPECT_TRUE(logLine(QLatin1String(s.file)).contains(QLatin1String(s.reason)))
            << s.file << ": " << logLine(QLatin1String(s.file)).toStdString();
    // One line for each of the five refused files. The hidden file and notes.txt are passed over
    // without a word, and loaded plug-ins leave no line either.
    EXPECT_EQ(list.FLog.size(), 5) << list.FLog.join(u'\n').toStdString();
    // The private copies are gone once loaded; the plug-ins name their own files.
    EXPECT_TRUE(cacheIsEmpty());
    EXPECT_EQ(list.GetPlugin(0)->DLLname(), QDir(prog).filePath(QStringLiteral("example_action.so")));
    EXPECT_EQ(list.DLLFileNames().size(), 2);
}

TEST_F(PluginLibTest, TheUsersCopyWinsOverTheProgramsOne)
{
    install(QStringLiteral("example_action"), prog, QStringLiteral("actions.so"));
    install(QStringLiteral("example_import"), prog, QStringLiteral("b.so"));
    install(QStringLiteral("example_action_v2"), user, QStringLiteral("actions.so"));
    list.Initialize(prog + u'/', user + u'/');
    // The file name alone decides: the two actions.so differ in content but make one entry, while
    // b.so from the program folder stays.
    ASSERT_EQ(names(), QStringList({"actions.so", "b.so"}));
    EXPECT_EQ(list.GetPlugin(0)->DLLname(), QDir(user).filePath(QStringLiteral("actions.so")));
    EXPECT_EQ(list.GetPlugin(0)->Description(), QStringLiteral("Example actions, second edition"));
    // The lookup ignores case.
    EXPECT_EQ(list.FindDLL(QStringLiteral("ACTIONS.SO")), list.GetPlugin(0));
    EXPECT_EQ(list.FindDLL(QStringLiteral("missing.so")), nullptr);
}

TEST_F(PluginLibTest, InfoBlockGivesVersionsTextsAndTheAboutLine)
{
    install(QStringLiteral("example_import"), prog, QStringLiteral("a.so"));
    install(QStringLiteral("example_action_v2"), prog, QStringLiteral("b.so"));
    install(QStringLiteral("bad_texts"), prog, QStringLiteral("c.so"));
    list.Initialize(prog);
    ASSERT_EQ(list.Count(), 3) << list.FLog.join(u'\n').toStdString();
    const TZoltPlugin *import = list.GetPlugin(0);
    EXPECT_EQ(import->FCompanyName, QStringLiteral("Zolt! tests"));
    EXPECT_EQ(import->FRequiredMinor, 1);
    EXPECT_EQ(import->ReleaseComment(), QStringLiteral("Beta 7"));
    // Put together from description, version and release comment; without a comment, as in the
    // last case below, the line ends with the version.
    EXPECT_EQ(import->AboutLine(), QStringLiteral("Zolt text import 2.15 Beta 7"));
    EXPECT_EQ(list.GetPlugin(1)->AboutLine(), QStringLiteral("Example actions, second edition 3.01 private build 9"));
    EXPECT_EQ(list.GetPlugin(2)->AboutLine(), QStringLiteral("Bad plug-in 0.10"));
}

// Each misbehaving plug-in alone in the folder.
TEST_F(PluginLibTest, BadPluginsAreRefusedOrTamed)
{
    const QString marker = base.filePath(QStringLiteral("constructor-ran"));
    // Set before the first load, because a library's constructor runs before any of its exports
    // can be asked.
    qputenv("ZOLT_TEST_MARKER", QFile::encodeName(marker));
    const struct {
        const char *plugin;
        bool loaded;
        const char *reason; // for a refused one
    } cases[] = {
        {"bad_no_info", false, "no ZoltPluginInfo"},
        {"bad_wrong_abi", false, "interface 2"},
        {"bad_injected_bar", false, "unusable filter"},
        {"bad_control_filter", false, "unusable filter"},
        {"bad_many_actions", false, "1000 actions"},
        {"bad_both_kinds", true, ""},
        {"bad_v1_v2", true, ""},
        {"bad_unterminated_filter", true, ""},
        {"bad_empty_filter_once", true, ""},
        {"bad_texts", true, ""},
    };
    // The folder is emptied in each round, so a count of 0 or 1 speaks for this one plug-in.
    for (const auto &c : cases) {
        QDir(prog).removeRecursively();
        makeFolder(prog);
        const QString plugin = QLatin1String(c.plugin);
        install(plugin, prog, plugin + QStringLiteral(".so"));
        // Otherwise logLine could find a line left by an earlier Initialize.
        list.FLog.clear();
        list.Initialize(prog);
        EXPECT_EQ(list.Count(), c.loaded ? 1 : 0) << c.plugin;
        if (!c.loaded)
            EXPECT_TRUE(logLine(plugin + QStringLiteral(".so")).contains(QLatin1String(c.reason)))
                << c.plugin << ": " << list.FLog.join(u'\n').toStdString();
        EXPECT_TRUE(cacheIsEmpty()) << c.plugin;
        list.Unload();
    }
    // The library without the info export was never loaded: its constructor never ran.
    EXPECT_FALSE(QFileInfo::exists(marker));
    qunsetenv("ZOLT_TEST_MARKER");
}

namespace
{
// A dynamic section whose string table lies far outside the library: the
// system's loader reads it while it resolves the first symbol.
QByteArray withStringTableMoved(QByteArray lib)
{
    Elf64_Ehdr eh;
    std::memcpy(&eh, lib.constData(), sizeof eh);
    // Program headers lead to the dynamic segment, whose entries are then searched for the address
    // of the string table.
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, lib.constData() + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type != PT_DYNAMIC) continue;
        // The bound leaves out a last entry that would be cut off by the end of the segment.
        for (quint64 at = ph.p_offset; at + sizeof(Elf64_Dyn) <= ph.p_offset + ph.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            std::memcpy(&d, lib.constData() + at, sizeof d);
            if (d.d_tag == DT_STRTAB) {
                // Moves the address by 2^42 bytes, 4 TiB. The headers stay as they were, so the
                // file still passes the checks that look only at them.
                d.d_un.d_ptr += 0x40000000000ull;
                // d is a copy, so the change has to be written back.
                std::memcpy(lib.data() + at, &d, sizeof d);
                return lib;
            }
        }
    }
    // ASSERT macros cannot be used in a function that returns a value, hence the recorded failure
    // and the empty result.
    ADD_FAILURE() << "no DT_STRTAB";
    return {};
}

// The info export's symbol points at the program headers, which are not code
// (0 would read as no symbol at all).
QByteArray withInfoMoved(QByteArray lib)
{
    Elf64_Ehdr eh;
    std::memcpy(&eh, lib.constData(), sizeof eh);
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, lib.constData() + eh.e_shoff + i * sizeof sh, sizeof sh);
        // This patch goes by section headers, because the section of dynamic symbols gives its
        // size and, in sh_link, the index of the section with the names.
        if (sh.sh_type != SHT_DYNSYM) continue;
        Elf64_Shdr str;
        std::memcpy(&str, lib.constData() + eh.e_shoff + sh.sh_link * sizeof str, sizeof str);
        for (quint64 at = sh.sh_offset; at < sh.sh_offset + sh.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, lib.constData() + at, sizeof sym);
            // st_name is an offset into that string section, so the name starts at sh_offset +
            // st_name of the file.
            if (std::strcmp(lib.constData() + str.sh_offset + sym.st_name, "ZoltPluginInfo") == 0) {
                // 64, the offset right behind the ELF header. The name stays, so the lookup still
                // finds the export and only the call goes wrong.
                sym.st_value = sizeof(Elf64_Ehdr);
                std::memcpy(lib.data() + at, &sym, sizeof sym);
                return lib;
            }
        }
    }
    ADD_FAILURE() << "no ZoltPluginInfo symbol";
    return {};
}
} // namespace

// Libraries that would take the program down crash, hang or lie in the helper
// process instead; each is skipped with its reason and remembered until it changes.
TEST_F(PluginLibTest, LibrariesThatCrashHangOrLieAreRefusedByTheirProbe)
{
    // Read once; both patching functions take their argument by value and leave this one
    // unchanged.
    const QByteArray example = readBytes(built(QStringLiteral("example_action")));
    const struct {
        const char *plugin; // a built one, or one of the patched copies below
        const char *reason;
    } cases[] = {
        {"strtab_moved", "crashed while being loaded"},
        {"info_moved", "crashed in ZoltPluginInfo"},
        {"bad_info_crash", "crashed in ZoltPluginInfo"},
        {"bad_filter_crash", "crashed while giving its filter"},
        {"bad_info_hang", "did not answer within"},
        {"bad_info_overrun", "wrote past its block"},
        {"bad_get_overrun", "wrote past a buffer"},
        {"bad_info_twofaced", "answers otherwise when loaded than when probed"},
    };
    // Limits what the hanging plug-in costs this test to about two seconds.
    list.FProbeTimeoutMs = 2000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plugin);
        QDir(prog).removeRecursively();
        makeFolder(prog);
        const QString name = QLatin1String(c.plugin) + QStringLiteral(".so");
        const QString path = QDir(prog).filePath(name);
        // The first two names belong to no built file. Written files get their mode from the
        // umask, so it is set below for all three branches: a file the group may write to would be
        // refused for that and not for its behaviour.
        if (std::strcmp(c.plugin, "strtab_moved") == 0) writeBytes(path, withStringTableMoved(example));
        else if (std::strcmp(c.plugin, "info_moved") == 0) writeBytes(path, withInfoMoved(example));
        else install(QLatin1String(c.plugin), prog, name);
        ::chmod(QFile::encodeName(path).constData(), 0755);
        // The counter runs on over all rounds, so only the difference tells whether this file was
        // probed.
        const int probes = list.FProbesRun;
        list.FLog.clear();
        list.Initialize(prog);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.FProbesRun, probes + 1);
        EXPECT_TRUE(logLine(name).contains(QLatin1String(c.reason))) << list.FLog.join(u'\n').toStdString();
        EXPECT_TRUE(cacheIsEmpty());
        // Not probed again while the file stays as it is, by this list or the next.
        list.FLog.clear();
        // Looks through the same folders again without being told them.
        list.ReLoad();
        EXPECT_EQ(list.FProbesRun, probes + 1);
        EXPECT_TRUE(logLine(name).contains(QLatin1String(c.reason))) << list.FLog.join(u'\n').toStdString();
        // The first reason is still in the line, so the cause is not lost when the probe is
        // skipped.
        EXPECT_TRUE(logLine(name).contains(QLatin1String("not tried again"))) << list.FLog.join(u'\n').toStdString();
    }
    TPlugIns next;
    // The new list gets only the cache path and the folder. It knows of the refusal from the file
    // that RefusedFile() names.
    next.FCacheDirectory = list.FCacheDirectory;
    next.Initialize(prog);
    // Every round emptied the folder, so only the last case, bad_info_twofaced.so, lies in it now.
    EXPECT_EQ(next.FProbesRun, 0);
    EXPECT_EQ(next.Count(), 0);
    // A changed file is probed again, and a good one loads and is forgotten.
    install(QStringLiteral("example_action"), prog, QStringLiteral("bad_info_twofaced.so"));
    next.Unload();
    next.Initialize(prog);
    EXPECT_EQ(next.FProbesRun, 1);
    EXPECT_EQ(next.Count(), 1);
    // Once the file has loaded, its entry must be gone from the remembered refusals.
    EXPECT_FALSE(readBytes(next.RefusedFile()).contains("bad_info_twofaced"));
}

TEST_F(PluginLibTest, ImportPluginsByTheirInterface)
{
    // The names a to d fix the load order, and with it the indexes into ImportPlugins() below.
    install(QStringLiteral("bad_both_kinds"), prog, QStringLiteral("a.so"));
    install(QStringLiteral("bad_v1_v2"), prog, QStringLiteral("b.so"));
    install(QStringLiteral("bad_unterminated_filter"), prog, QStringLiteral("c.so"));
    install(QStringLiteral("bad_empty_filter_once"), prog, QStringLiteral("d.so"));
    list.Initialize(prog);
    ASSERT_EQ(list.Count(), 4) << list.FLog.join(u'\n').toStdString();
    // Import and action exports together: an import plug-in only.
    EXPECT_EQ(list.ImportPlugins().size(), 4);
    EXPECT_TRUE(list.ActionPlugins().isEmpty());
    EXPECT_EQ(list.FindAction(QStringLiteral("bad")), nullptr);

    // V1 and V2 together: V1 answers, V1 converts.
    auto *both = list.ImportPlugins()[1];
    // The bar divides the filter into the description and the mask that the next two calls return.
    EXPECT_EQ(both->filter(), QStringLiteral("V1 format (*.bad)|*.bad"));
    EXPECT_EQ(both->filterName(), QStringLiteral("V1 format (*.bad)"));
    EXPECT_EQ(both->filterMask(), QStringLiteral("*.bad"));
    const QString out = base.filePath(QStringLiteral("out.ged"));
    writeBytes(out, {});
    // No in.bad is made in this test; what counts is only which interface wrote the output.
    both->Convert(QStringLiteral("in.bad"), out, nullptr, nullptr);
    EXPECT_TRUE(readBytes(out).contains("V1 /Converted/"));

    // A filter without its zero is cut before the last byte of the buffer.
    const QString cut = list.ImportPlugins()[2]->filter();
    // A buffer of 256 bytes holds 255 characters once the last byte is given up for the zero.
    EXPECT_EQ(cut.size(), 255);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Long|*.longgg")));

    // An empty filter is asked for again when it is needed.
    auto *late = list.ImportPlugins()[3];
    // Reads the field itself, since filter() would already ask the plug-in again.
    EXPECT_TRUE(late->FFilter.isEmpty());
    EXPECT_EQ(late->filter(), QStringLiteral("Late (*.bad)|*.bad"));

    // The first plug-in in load order that accepts a file converts it.
    EXPECT_EQ(list.FindImportPlugin(QStringLiteral("/x/file.bad")), list.ImportPlugins()[0]);
    // V1 is asked, never the V2 that would take anything.
    EXPECT_EQ(list.FindImportPlugin(QStringLiteral("/x/file.ged")), nullptr);
}

TEST_F(PluginLibTest, ActionsWithPicturesTextsAndStatus)
{
    install(QStringLiteral("example_action"), prog, QStringLiteral("a.so"));
    install(QStringLiteral("example_action_v2"), prog, QStringLiteral("b.so"));
    install(QStringLiteral("bad_texts"), prog, QStringLiteral("c.so"));
    list.Initialize(prog);
    ASSERT_EQ(list.ActionPlugins().size(), 3);
    const TZoltActionPlugin *example = list.ActionPlugins()[0];
    ASSERT_EQ(example->FActions.size(), 2u);
    const TZoltAction *hello = example->FActions[0].get();
    EXPECT_EQ(hello->caption, QStringLiteral("Say hello"));
    EXPECT_EQ(hello->ownerplugin, example);
    // Only a 16x16 picture: the 24x24 one has it in its middle.
    ASSERT_EQ(hello->bmp16x16.size(), QSize(16, 16));
    ASSERT_EQ(hello->bmp24x24.size(), QSize(24, 24));
    const QImage big = hello->bmp24x24.toImage();
    // The small picture starts at (24 - 16) / 2 = 4 and covers 4 to 19 in both directions. So (4,
    // 4) and (12, 12) show its pixels, while (0, 0) and (20, 20) lie in the transparent border.
    EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0);
    EXPECT_EQ(big.pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(big.pixel(12, 12), 0xFF2060C0u);
    EXPECT_EQ(qAlpha(big.pixel(20, 20)), 0);
    const TZoltAction *gap = example->FActions[1].get();
    EXPECT_EQ(gap->caption, QStringLiteral("-"));
    // Without any picture both sizes stay empty.
    EXPECT_TRUE(gap->bmp16x16.isNull());
    EXPECT_TRUE(gap->bmp24x24.isNull());
    // No status export: enabled and visible.
    EXPECT_TRUE(hello->Enabled());
    EXPECT_TRUE(hello->Visible());
    // With one: what it says, asked by name.
    const TZoltAction *hello2 = list.ActionPlugins()[1]->FActions[0].get();
    EXPECT_FALSE(hello2->Enabled());
    EXPECT_TRUE(hello2->Visible());
    // The first plug-in with the name, whatever its case.
    EXPECT_EQ(list.FindAction(QStringLiteral("HELLO")), hello);
    EXPECT_EQ(list.FindActionPlugin(QStringLiteral("Gap")), example);

    // Unterminated, broken and control-laden texts come out clean and cut.
    const TZoltAction *odd = list.ActionPlugins()[2]->FActions[0].get();
    EXPECT_EQ(odd->name, QString(255, u'n'));
    // A tab is dropped without leaving a blank, and a byte that cannot be decoded becomes U+FFFD.
    EXPECT_EQ(odd->caption, QStringLiteral("Tabhere \uFFFD( end"));
    EXPECT_EQ(odd->menuitem, QStringLiteral("Gr\u00FC\u00DFe"));
    EXPECT_EQ(odd->bmp24x24.toImage().pixel(10, 10), 0xFFFF0000u); // its own 24x24 picture

    // Running writes through the example's log.
    const QString runLog = base.filePath(QStringLiteral("runs.txt"));
    // Set only around Run, so that no later test writes to this file.
    qputenv("ZOLT_EXAMPLE_ACTION_LOG", QFile::encodeName(runLog));
    list.FindAction(QStringLiteral("hello"))->Run(nullptr, nullptr);
    qunsetenv("ZOLT_EXAMPLE_ACTION_LOG");
    EXPECT_EQ(readBytes(runLog), QByteArray("Example actions hello\n"));

    // Asked again, the same commands; the old objects are gone.
    list.RefreshActions();
    EXPECT_EQ(list.ActionPlugins()[0]->FActions.size(), 2u);
}

TEST_F(PluginLibTest, AFileReplacedBetweenUnloadAndReLoadShowsItsNewInfo)
{
    install(QStringLiteral("example_action"), user, QStringLiteral("actions.so"));
    list.Initialize(prog, user);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPlugin(0)->Description(), QStringLiteral("Example actions"));
    list.Unload();
    EXPECT_EQ(list.Count(), 0);
    install(QStringLiteral("example_action_v2"), user, QStringLiteral("actions.so"));
    // Uses the folders given to Initialize. The description must come from the new file, though
    // dlopen hands back a library it still holds when the same one is opened again.
    list.ReLoad();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPlugin(0)->Description(), QStringLiteral("Example actions, second edition"));
    EXPECT_EQ(list.GetPlugin(0)->MajorVersion(), 3);
    // And back again, though the first library may still be mapped.
    list.Unload();
    install(QStringLiteral("example_action"), user, QStringLiteral("actions.so"));
    list.ReLoad();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPlugin(0)->Description(), QStringLiteral("Example actions"));
}

TEST_F(PluginLibTest, OpenDialogsOfferTheImportFilters)
{
    // The expected filter contains texts of the program, so the language is fixed first.
    LoadLanguageFile(lngENGLISH, QString());
    install(QStringLiteral("example_import"), prog, QStringLiteral("a.so"));
    install(QStringLiteral("example_action"), prog, QStringLiteral("b.so"));
    list.Initialize(prog);
    const QString filter = ImportFileFilter(list.ImportFilters());
    // The first entry joins the masks of all formats, each closed by a semicolon. The action
    // plug-in adds nothing to it.
    EXPECT_TRUE(filter.startsWith(GetText(8620) + QStringLiteral("|*.ged;*.ztx;|"))) << filter.toStdString();
    EXPECT_TRUE(filter.contains(QStringLiteral("|*.ged.backup|Zolt text (*.ztx)|*.ztx|") + GetText(8600)));
    // Three pairs, for example, make six parts with five bars between them, so the count is odd
    // for any number of pairs.
    EXPECT_EQ(filter.count(u'|') % 2, 1); // pairs of description and mask
}

TEST(PluginTextTest, TextsAreCutCleanedAndFiltersChecked)
{
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    bool terminated = true;
    // The last of the four bytes is given up for the missing zero, which leaves "abc". The flag
    // starts as true, so the false below must come from this call.
    EXPECT_EQ(PluginText(unterminated, 4, &terminated), QStringLiteral("abc"));
    EXPECT_FALSE(terminated);
    // Escape and delete are dropped as control characters, while "[31m" is ordinary text and
    // stays.
    EXPECT_EQ(PluginText("a\x1b[31mb\x7f", 16), QStringLiteral("a[31mb"));
    // 0xD800 is the first half of a surrogate pair without its second. The length passed below
    // counts 16-bit units, not bytes.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(PluginText16(lone, 4), QStringLiteral("x\uFFFDy"));
    // A valid filter has exactly one bar, something other than blanks on both sides of it and no
    // control characters. "A|*.a|B|*.b" fails for its three bars, "Tab\t|*.x" for the tab alone.
    const struct {
        const char *filter;
        bool valid;
    } filters[] = {
        {"Zolt text (*.ztx)|*.ztx", true}, {"Two|*.a;*.b", true}, {"no bar", false}, {"|*.x", false},
        {"Empty mask|", false},            {"Blank| ", false},    {"A|*.a|B|*.b", false}, {"Tab\t|*.x", false},
    };
    for (const auto &f : filters) EXPECT_EQ(ValidPluginFilter(QString::fromUtf8(f.filter)), f.valid) << f.filter;
}
