// The word that names a worker's part of an export.
#include "app/worker_part.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(WorkerPart, APartArgumentReadsBackAndNothingElseDoes) {
    auto video = parsePartArgument(partArgument({{"a b:c.mkv", 600, 1200, false}, 3, ""}));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->part.file, "a b:c.mkv");
    EXPECT_EQ(video->part.first, 600);
    EXPECT_EQ(video->part.end, 1200);
    EXPECT_FALSE(video->part.sound);
    EXPECT_EQ(video->threads, 3);
    EXPECT_EQ(video->sound, "");
    auto both = parsePartArgument(partArgument({{"0.mkv", 0, 600, false}, 1, "s.mp4"}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->part.file, "0.mkv");
    EXPECT_EQ(both->part.end, 600);
    EXPECT_EQ(both->sound, "s.mp4");
    for (const char* bad :
         {"", "video:", "video:1:2:3:", "video:5:5:1:f", "video:-1:5:1:f", "video:1:x:1:f", "sound:s.mp4", "audio:f",
          "video:1:2:9999:f", "video+sound:0:600:1:s.mp4", "video+sound:0:600:1::f", "video+sound:0:600:1:f:f",
          // a name in the export's folder, nowhere else
          "video:0:600:1:victim.txt/", "video:0:600:1:../victim.txt", "video+sound:0:600:1:/dev/full:f",
          "video+sound:0:600:1:..:f", "video+sound:0:600:1:.:f", "video+sound:0:600:1:s.mp4:../f"})
        EXPECT_FALSE(parsePartArgument(bad)) << bad;
}

}  // namespace
}  // namespace sv
