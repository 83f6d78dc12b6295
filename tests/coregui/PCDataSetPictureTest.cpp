// The large-object formula token of a data set with the picture library loaded.
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetPictureFiles.h"
#include "platform/QVTable.h"
#include "tests/core/TestDefinitionProvider.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

// The provider has to exist before the data set, because the lookup of DEMO.XTAB.SRC on the next
// line goes through the global function it installs. The JPEG is made in memory, so the Blob field
// holds real picture bytes and needs no file on disk.
TEST(PCDataSetPicture, BlobFieldGivesABitmapFileNumberedPerCall) {
    TestDefinitionProvider defs;
    PCDataSet ds(globleVariableGetAttDef("DEMO.XTAB.SRC"));
    ds.DS->addFieldDef("PIC", QVFieldType::Blob);
    ds.DS->addFieldDef("MEMO", QVFieldType::Memo);
    ds.DS->createTable();
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(200, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    ds.DS->append();
    ds.DS->fieldByName(u"PIC").setAsBytes(jpeg);
    ds.DS->fieldByName(u"MEMO").setValue("text");
    ds.DS->post();

    // Each evaluation of a Blob field takes a new number. The counter is read after the first
    // call, so n is the number that call used, and the second call must give n + 1.
    const QString first = ds.GetValues("PIC").toString();
    const int n = PCDataSet::fCurrentObjectID;
    EXPECT_EQ(first, PCDataSetPictureFiles::folder() + "GPIC" + QString::number(n) + ".bmp");
    // The format is named explicitly, so a JPEG stored under a .bmp name would not load.
    EXPECT_EQ(QImage(first, "BMP").size(), QSize(8, 6));
    EXPECT_TRUE(QFileInfo::exists(PCDataSetPictureFiles::folder() + "GPIC" + QString::number(n) + ".jpeg"));
    const QString second = ds.GetValues("PIC").toString();
    EXPECT_EQ(second, PCDataSetPictureFiles::folder() + "GPIC" + QString::number(n + 1) + ".bmp");
    // Memo fields are no pictures: their value as it is.
    EXPECT_EQ(ds.GetValues("MEMO").toString(), "text");
}
