/*
 * Converts between GBK bytes and text through iconv, and measures and pads text by its width in
 * GBK bytes. Both directions share one loop, which replaces what cannot be converted and goes on,
 * so bad input never stops a conversion. Width and padding both work on the same list of whole
 * characters, so they agree on what each one takes.
 */
#include "platform/system/Gbk.h"

#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace sys {

namespace {

// Converts with iconv; on a byte sequence the target cannot take, appends `replacement` and skips
// one input character (`step` tells the length of the character at the given input position).
template <typename Step>
QByteArray convert(const char* to, const char* from, const QByteArray& input,
                   const QByteArray& replacement, Step step)
{
    QByteArray output;
    iconv_t cd = iconv_open(to, from);
    // Without a converter for this pair the result is empty; no error is raised.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return output;
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        // Appended before the result is checked, because iconv may have converted a good part of
        // the input before it stopped.
        output.append(buffer, qsizetype(out - buffer));
        if (rc != size_t(-1))
            break;
        // The buffer is full: the next round empties it and goes on from where `in` now stands.
        if (errno == E2BIG)
            continue;
        // EILSEQ or a sequence cut off at the end (EINVAL).
        output.append(replacement);
        // The limit keeps inLeft from wrapping round when the step is longer than what is left.
        const size_t skip = std::min(inLeft, step(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return output;
}

}  // namespace

// A failure skips a single byte, so after a lead byte with a wrong second byte, the second byte is
// read again on its own.
QString fromGbk(const QByteArray& bytes)
{
    // GB18030 reads every GBK byte pair and the single bytes of old files alike.
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, QByteArray("\xEF\xBF\xBD"),
                                     [](unsigned char) { return size_t(1); }));
}

QString textOfFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        auto decoder = QStringDecoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end an error, where a stateful decoder would wait
    // for more bytes.
    auto utf8 = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    // UTF-8 has to be tried before GBK, since much UTF-8 text would also decode as GBK, but to the
    // wrong characters.
    if (!utf8.hasError())
        return text;
    return fromGbk(bytes);
}

QByteArray toGbk(const QString& text)
{
    // The UTF-8 lead byte gives the length to skip, so a four-byte character becomes one "?" and
    // not four.
    return convert("GBK", "UTF-8", text.toUtf8(), QByteArray("?"), [](unsigned char lead) {
        if (lead >= 0xF0)
            return size_t(4);
        if (lead >= 0xE0)
            return size_t(3);
        if (lead >= 0xC0)
            return size_t(2);
        return size_t(1);
    });
}

namespace {

struct Column {
    QString text;  // one character (or surrogate pair)
    int bytes;     // its width in GBK bytes
};

std::vector<Column> gbkColumns(const QString& text)
{
    std::vector<Column> columns;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate takes the unit after it along; at the very end of the text it stands
        // alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length - 1;
        // ASCII is one byte in GBK, which saves opening a converter for each such character.
        const int bytes = one.at(0).unicode() < 0x80 ? 1 : int(toGbk(one).size());
        columns.push_back({one, bytes});
    }
    return columns;
}

}  // namespace

int gbkWidth(const QString& text)
{
    int width = 0;
    for (const Column& c : gbkColumns(text))
        width += c.bytes;
    return width;
}

QString padToGbkWidth(const QString& text, int width, bool leftAligned)
{
    if (width <= 0)
        return text;
    const std::vector<Column> columns = gbkColumns(text);
    QString kept;
    int used = 0;
    const auto take = [&](const Column& c) {
        // Stops at the first character that does not fit, so no later, narrower one is pulled
        // forward. With width 5 and three Chinese characters, two are kept (4 bytes) and one blank
        // follows.
        if (used + c.bytes > width)
            return false;
        kept = leftAligned ? kept + c.text : c.text + kept;
        used += c.bytes;
        return true;
    };
    if (leftAligned) {
        for (const Column& c : columns)
            if (!take(c))
                break;
    } else {
        // Walks from the end and puts each character in front, so a cut loses the beginning.
        for (auto c = columns.rbegin(); c != columns.rend(); ++c)
            if (!take(*c))
                break;
    }
    // `used` never exceeds `width`, so the count of blanks cannot be negative.
    const QString blanks(width - used, QLatin1Char(' '));
    return leftAligned ? kept + blanks : blanks + kept;
}

}  // namespace sys
