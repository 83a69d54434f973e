/*
 * Builds a short spelling from the first pinyin letter of each character. It relies on the GB2312
 * order, where the common characters are sorted by pinyin, so a character's code range tells its
 * letter. "A中1" gives "AZ1".
 */
#include "masterdata/PinyinInitials.h"

#include <QByteArray>

#include <iconv.h>

#include <array>

namespace masterdata {

namespace {

QByteArray toGbk(const QString& text)
{
    QByteArray input = text.toUtf8();
    QByteArray output(input.size() * 2 + 4, '\0');
    // Characters that GBK lacks are dropped; if no converter can be opened, the result is empty.
    iconv_t converter = iconv_open("GBK//IGNORE", "UTF-8");
    if (converter == iconv_t(-1))
        return {};
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // Cuts off the part of the buffer left unwritten.
    output.resize(output.size() - qsizetype(outLeft));
    return output;
}

// First GB2312 code (lead byte * 256 + second byte) of each initial, in code order.
struct Boundary {
    int code;
    char letter;
};
constexpr std::array<Boundary, 23> boundaries{{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};

char initialOf(int lead, int second)
{
    // Only lead bytes B0 to D7 are sorted by pinyin; other codes give 0 and are left out.
    if (second < 0xA1 || second > 0xFE || lead < 0xB0 || lead > 0xD7)
        return 0;
    const int code = lead * 256 + second;
    if (code == 0xB2CE)  // 参 also reads shen
        return 'S';
    char letter = 0;
    // The last boundary not above the code wins: 中 is D6D0, past D4D1, so Z.
    for (const Boundary& b : boundaries) {
        if (code >= b.code)
            letter = b.letter;
    }
    return letter;
}

}  // namespace

QString pinyinInitials(const QString& text)
{
    const QByteArray bytes = toGbk(text);
    QString result;
    for (qsizetype i = 0; i < bytes.size();) {
        const int lead = uchar(bytes[i]);
        // ASCII, or a last byte without a partner, is kept unchanged.
        if (lead < 0x80 || i + 1 >= bytes.size()) {
            result += QChar(lead);
            ++i;
            continue;
        }
        if (const char letter = initialOf(lead, uchar(bytes[i + 1])))
            result += QLatin1Char(letter);
        i += 2;
    }
    return result;
}

}  // namespace masterdata
