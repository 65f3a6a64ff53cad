// Reading without trusting the name: only a regular file, a link only where followed, never past
// the cap, and a FIFO or a device refused before it is opened.
#include "BoundedFile.h"

#include "QtPrinters.h"
#include "SpecialFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(BoundedFile, ReadsARegularFileUpToItsCapOnly) {
    QTemporaryDir dir;
    {
        QFile ten(dir.filePath("ten"));
        ASSERT_TRUE(ten.open(QIODevice::WriteOnly));
        ten.write("0123456789");
    }
    ASSERT_EQ(MakeLink(dir.filePath("ten"), dir.filePath("link")), "");
    ASSERT_EQ(MakeFifo(dir.filePath("fifo")), "");
    ASSERT_EQ(MakeEndlessDevice(dir.filePath("zero")), "");
    using Links = BoundedFile::Links;
    using Status = BoundedFile::Status;
    const struct {
        const char* name;
        Links links;
        std::int64_t cap;
        Status status;
        QByteArray bytes;
    } cases[] = {
        {"ten", Links::Refuse, 10, Status::Open, "0123456789"},
        {"ten", Links::Refuse, 9, Status::TooLarge, {}},
        {"link", Links::Follow, 10, Status::Open, "0123456789"},
        {"link", Links::Refuse, 10, Status::NotAFile, {}},
        {"fifo", Links::Follow, 10, Status::NotAFile, {}},
        {"zero", Links::Follow, 10, Status::NotAFile, {}},
        {"none", Links::Follow, 10, Status::Missing, {}},
    };
    for (const auto& c : cases) {
        const BoundedFile::Whole read = BoundedFile::Read(dir.filePath(c.name), c.links, c.cap);
        EXPECT_EQ(read.status, c.status) << c.name << " cap " << c.cap;
        EXPECT_EQ(read.bytes, c.bytes) << c.name << " cap " << c.cap;
    }
}
