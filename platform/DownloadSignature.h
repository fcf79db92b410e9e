#pragma once

#include <QByteArray>
#include <QString>

// Signatures of downloaded files: Ed25519 (libsodium) over a few lines that
// name what the file is and its BLAKE2b-256 digest, so that a file signed as a
// manual cannot pass as a program update.
namespace zolt::signature
{

// "Zolt download 1", category, file name, version, length and the digest (hex),
// each followed by a line feed.
QByteArray downloadMessage(const QString &category, const QString &fileName, const QString &version,
                           qint64 length, const QByteArray &blake2bHex);

// BLAKE2b-256 of a file's bytes as lower-case hex; empty when it cannot be read.
QByteArray blake2bFile(const QString &path);

// True when signatureBase64 is a valid signature of message by publicKeyBase64.
bool verify(const QByteArray &message, const QByteArray &signatureBase64, const QByteArray &publicKeyBase64);

// A new key pair (base64); false when the library cannot be used.
bool generateKeyPair(QByteArray *publicKeyBase64, QByteArray *secretKeyBase64);
// The signature (base64) of message; empty on a bad key.
QByteArray sign(const QByteArray &message, const QByteArray &secretKeyBase64);

} // namespace zolt::signature
