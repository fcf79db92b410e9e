/*
 * Builds the text that stands for a download, digests files, and makes or checks Ed25519
 * signatures with libsodium. The hex digest from blake2bFile goes into downloadMessage, whose
 * bytes then go to sign or verify. Signer and checker must build those bytes identically, as one
 * differing byte makes the check fail. Incoming keys and signatures pass through decode, which
 * also enforces their length.
 */
#include "platform/DownloadSignature.h"

#include <QFile>

#include <sodium.h>

namespace zolt::signature
{

namespace
{

bool ready()
{
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure. The static keeps the first answer for the whole process, a failure included.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QByteArray decode(const QByteArray &base64, qsizetype size)
{
    const auto r = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // libsodium takes keys and signatures as bare pointers and reads a fixed number of bytes, so a
    // shorter value would be read past its end. A 64-byte signature, for instance, is 88 base64
    // characters.
    if (!r || r.decoded.size() != size) return {};
    return r.decoded;
}

} // namespace

QByteArray downloadMessage(const QString &category, const QString &fileName, const QString &version,
                           qint64 length, const QByteArray &blake2bHex)
{
    QByteArray m = "Zolt download 1\n";
    m += category.toUtf8() + '\n';
    m += fileName.toUtf8() + '\n';
    m += version.toUtf8() + '\n';
    m += QByteArray::number(length) + '\n';
    m += blake2bHex + '\n';
    return m;
}

QByteArray blake2bFile(const QString &path)
{
    if (!ready()) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    crypto_generichash_state state;
    // Unkeyed. The 32 must match the size of out below, because BLAKE2b mixes the output length
    // into the hash.
    crypto_generichash_init(&state, nullptr, 0, 32);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        // A read error discards everything, so the digest of a partly read file is never returned.
        if (n < 0) return {};
        if (n == 0) break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()), quint64(n));
    }
    unsigned char out[32];
    crypto_generichash_final(&state, out, sizeof out);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex();
}

bool verify(const QByteArray &message, const QByteArray &signatureBase64, const QByteArray &publicKeyBase64)
{
    if (!ready()) return false;
    const QByteArray sig = decode(signatureBase64, crypto_sign_BYTES);
    const QByteArray key = decode(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (sig.isEmpty() || key.isEmpty()) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

bool generateKeyPair(QByteArray *publicKeyBase64, QByteArray *secretKeyBase64)
{
    if (!ready()) return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    *publicKeyBase64 = QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64();
    *secretKeyBase64 = QByteArray(reinterpret_cast<const char *>(sk), sizeof sk).toBase64();
    // Unlike a plain memset of a dying array, sodium_memzero is not optimised away.
    sodium_memzero(sk, sizeof sk);
    return true;
}

QByteArray sign(const QByteArray &message, const QByteArray &secretKeyBase64)
{
    if (!ready()) return {};
    const QByteArray key = decode(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (key.isEmpty()) return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                         quint64(message.size()), reinterpret_cast<const unsigned char *>(key.constData()));
    return QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64();
}

} // namespace zolt::signature
