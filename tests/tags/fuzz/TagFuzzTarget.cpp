// One libFuzzer entry per reader, chosen at build time by TAG_FUZZ_READER.
#include "FlacReader.h"
#include "Id3Reader.h"
#include "Mp4Reader.h"
#include "OggReader.h"
#include "TagReading.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
#if TAG_FUZZ_READER == 0
    readAudioTagsFrom(buffer);
#else
    TagFile file(buffer);
    try {
#if TAG_FUZZ_READER == 1
        Mp3TagParser(file).read();
#elif TAG_FUZZ_READER == 2
        FlacTagParser(file).read();
#elif TAG_FUZZ_READER == 3
        OggTagParser(file).read();
#elif TAG_FUZZ_READER == 4
        Mp4TagParser(file).read();
#endif
    } catch (const TagReadError&) {
        // A failing file operation is the reader's one allowed way out.
    }
#endif
    return 0;
}
