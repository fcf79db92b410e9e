/*
 * Lists one folder through a single descriptor, so the identity and the entries come from the same
 * folder even if path is renamed meanwhile.
 */
#include "platform/FolderWalk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

bool ReadFolder(const QString &path, QList<FolderEntry> &entries, FolderId &id)
{
    entries.clear();
    // O_NOFOLLOW: the folder itself is not entered through a symbolic link either.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    id = {quint64(st.st_dev), quint64(st.st_ino)};
    // From here the stream owns fd and closedir closes it; until then each failure has to close it
    // by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(n);
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat es {};
            // Flags of 0 follow a DT_LNK entry to its target; a dangling link fails here and is
            // skipped.
            if (::fstatat(::dirfd(dir), n, &es, type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(es.st_mode)) entry.file = true;
            else if (S_ISDIR(es.st_mode) && type != DT_LNK) entry.folder = true;
        } else {
            entry.file = type == DT_REG;
            entry.folder = type == DT_DIR;
        }
        // Pipes, sockets, devices and links to folders have neither flag set and are dropped.
        if (entry.file || entry.folder) entries.append(entry);
    }
    ::closedir(dir);
    return true;
}

} // namespace zolt
