#pragma once
// Code page 936 (GBK) for the texts that files and the legacy rules count in
// bytes. Decoding accepts the GB18030 superset; encoding writes code page 936
// and falls back to GB18030 for a character that 936 cannot hold, so nothing
// is ever dropped.
#include <QByteArray>
#include <QString>

namespace Gbk {

QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

// Whether code page 936 itself holds the character: ASCII, or one of its
// double-byte codes that decodes back to the same character. The GB18030
// fallback of encode() does not count, nor the one-byte euro sign 0x80,
// which strict decoders of code page 936 refuse.
bool holds(char16_t ch);

// Number of bytes the text takes in code page 936.
int byteLength(const QString& text);

// The longest prefix of the text that fits into maxBytes bytes without
// splitting a character.
QString cutToBytes(const QString& text, int maxBytes);

// Orders two texts by their code page 936 bytes, which puts the level-1
// Chinese characters in pinyin order. Returns <0, 0 or >0.
int compare(const QString& a, const QString& b);
int compareBytes(const QByteArray& a, const QByteArray& b);

} // namespace Gbk
