#include "platform/system/Gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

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
    if (cd == reinterpret_cast<iconv_t>(-1))
        return output;
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, qsizetype(out - buffer));
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or a sequence cut off at the end (EINVAL).
        output.append(replacement);
        const size_t skip = std::min(inLeft, step(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return output;
}

}  // namespace

QString fromGbk(const QByteArray& bytes)
{
    // GB18030 reads every GBK byte pair and the single bytes of old files alike.
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, QByteArray("\xEF\xBF\xBD"),
                                     [](unsigned char) { return size_t(1); }));
}

QByteArray toGbk(const QString& text)
{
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

}  // namespace sys
