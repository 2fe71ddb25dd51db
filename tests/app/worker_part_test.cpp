// The word that names a worker's part of an export.
#include "app/worker_part.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(WorkerPart, APartArgumentReadsBackAndNothingElseDoes) {
    auto video = parsePartArgument(partArgument({"a b:c.mkv", 600, 1200, false}, 3));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->part.file, "a b:c.mkv");
    EXPECT_EQ(video->part.first, 600);
    EXPECT_EQ(video->part.end, 1200);
    EXPECT_FALSE(video->part.sound);
    EXPECT_EQ(video->threads, 3);
    auto sound = parsePartArgument(partArgument({"s.mp4", 0, 0, true}, 1));
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->part.sound);
    EXPECT_EQ(sound->part.file, "s.mp4");
    for (const char* bad :
         {"", "video:", "video:1:2:3:", "video:5:5:1:f", "video:-1:5:1:f", "video:1:x:1:f", "sound:", "audio:f",
          "video:1:2:9999:f",
          // a name in the export's folder, nowhere else
          "video:0:600:1:victim.txt/", "video:0:600:1:../victim.txt", "sound:/dev/full", "sound:..", "sound:."})
        EXPECT_FALSE(parsePartArgument(bad)) << bad;
}

}  // namespace
}  // namespace sv
