// The seven marches as song fragments: short music strings that playback
// hands to the sound service one at a time. A fragment may end anywhere in
// the melody, so each one relies on the tempo, octave, length and
// articulation left by the one before it. Every song's first fragment sets
// background mode, tempo and octave, and its last ends with rests that
// separate it from the next song.
#include "music/playback.h"

#include <array>
#include <string_view>

namespace sv {

namespace {

// "Stars & Stripes Forever", in 2/2, one bar a second: intro, first strain,
// the trio in A-flat (long notes, each reached by two short ones), the break
// strain of stabs and chromatic runs, the trio's first phrase again (slots
// 33-36 are slots 10-13, so those fragments set their own octave and
// articulation) and a closing cadence. The only song that changes
// articulation: stabs and accents staccato, the rest normal.
constexpr std::string_view Song1[] = {
    "MBT240O1L8GB->E-GMSL4B-.MNL8",
    "gab-b>cc+dmsl4e-.mnl8dc<b-agfe-l4dfl2b-",
    "o2msl4b-l8b-al4b->c<b-gmne-l8fg",
    "l4a-l8gfl4ga-l2b-l4b-p4",
    "msl4>cl8c<bl4>cdmne-c<a-l8b->c",
    "l4<b-l8a-gl4fgl2a-l4a-p4",
    "msl4gl8gf+l4ga-mnb-ge-l8gb-",
    "l4>e-l8dcl4<b-a-gfe-f",
    "l4gb-a-fl2e-l4e-p4l8<b->cde-fga-b-",
    "o2mnl2>c.l8c<b-l2a-.l8a-g",
    "o2l1b-l2b-.l8b->c",
    "o3l2d-.l8d-cl2<b-.l8>c<b-",
    "o2l1a-l2a-l4p4b-",
    "o2l2>c.l8c<b-l2a-.l8a-gl1b-",
    "l2b-.l8b->cl2d-.l8d-cl2<b-.l8b-a-",
    "l2g.l8ga-l2b-l4p4b-l2>c.l8c<b-",
    "l2a-.l8a-gl1b-l2b-.l8b->c",
    "l2d-.l8d-cl2<b-.l8>c<b-l1a-",
    "l2a-l4p4e-l2a-.l8ga-l2b-.l8ab-",
    "l2>c.l8<b->cl1d-l2c.l8cd-",
    "l2c<b-l1a-l2a-p2",
    "o2msl4fp4fp4mnl8fee-dd-c<bb-",
    "o2msl4a-p4a-p4mnl8a-gg-fee-dd-",
    "o3msl4cp4cp4mnl8c<bb-aa-gg-f",
    "o3msl4d-c<b-a-mnl2g>c",
    "o3msl4fp4fp4mnl8<fee-dd-c<bb-",
    "o3msl4a-p4a-p4mnl8<a-gg-fee-dd-",
    "o3msl4d-p4d-p4mnl8d-c<bb-aa-gg-",
    "o3msl4e-d-c<b-mnl2a-e-",
    "o2msl4e-p4e-p4l2e-dl4d-p4d-p4l2d-c",
    "mnl4<b-p4b-p4l2b-al4a-p4a-p4l2a-g",
    "l8>e-fga-b->cd-e-l4d-c<b-a-l2gfe-l4p4b-",
    "o2mnl2>c.l8c<b-l2a-.l8a-g",
    "o2l1b-l2b-.l8b->c",
    "o3l2d-.l8d-cl2<b-.l8>c<b-",
    "o2l1a-l2a-l4p4b-",
    "o3l2c.l8cd-l2e-l4d-<b-l1a-l4e-l2a-.P1p1",
};

// "Semper Fideis", in 6/8 from a half-bar pickup: fanfare at 240, then 210
// from the end of slot 3; first strain low (octave 1), second strain, the
// bugle call of the trio and the last strain. Every fragment ends on a bar
// line.
constexpr std::string_view Song2[] = {
    "MBt240 o2L8GP8P8>L4GL8EC+L4D",
    "l4e.l8dl4c<l8bal4gl8f+gl4al2g",
    "l8gp8p8>l4gl8ec+l4dl8cl4<bl2g.t210",
    "o1l8gggl4>cl8<bl4al8gl4el8f",
    "l4gl8al4gl8gl2g.l8aaal4>dl8<b",
    "l4>cl8<al4f+l8gl4al8bl4al8al2b.",
    "l8gggl4>cl8<bl4al8gl4>el8d",
    "l4cl8<al4bl8>cl2d.l4cl8<bl4al8g",
    "l4f+l8gl4al8bl4>cl8<gl4el8dl2c.",
    "o2l4el8el4fl8gl4al8gl4fl8e",
    "l4dl8c+l4dl8el2f.l4el8el4fl8g",
    "l4al8b-l4>cl8<al4gl8fl4el8d",
    "l2c.l4el8el4fl8gl4al8gl4fl8e",
    "l4dl8c+l4dl8el4fl8al4>dl8c",
    "l4<bl8al4gl8bl2>c.",
    "o2l4gl8>cl4el8gl2e.l4cl8el4gl8e",
    "l2c.l4<gl8>cl4el8gl2c.",
    "l4gl8el4cl8el2g.l4el8gl4el8c",
    "l2<g.l4gl8>cl4el8gl2e.c.",
    "l4gl8el4cl8<gl2>c.l2c.",
    "o2l4e.f.gl8al4gl8fl4e.d.",
    "l2c.l4d.e.fl8gl4fl8e",
    "l4d.<g.>l2c.l4e.g.",
    ">l4c.<b-.al8gl4fl8al2g.",
    "l4e.f.gl8al4gl8fl4e.a.",
    "l2g.l4f.e.dl8el4fl8d",
    "l2c.l4e.g.>l2c.<l4g.e.",
    "l4dl8fl4el8dl4<bl8>dl4cl8<bl2>c.P1p1",
};

// "Star Spangled Banner", in C, 3/4.
constexpr std::string_view Song3[] = {
    "MBt120o2l8gel4ceg>l2cl8edl4c<",
    "ef+l2gl8ggl4>e.l8dl4c<l2bl8ab",
    ">l4cc<gecl8gel4ceg>l2cl8edl4c<ef+",
    "l2gl8ggl4>e.l8dl4c<l2bl8ab>l4cc<gecl8>ee",
    "l4efgl2gl8fel4defl2fl4fe.l8dl4c<l2bl8ab",
    ">l4c<ef+l2gl4g>ccl8c<bl4aaa",
    ">l4dl8fedcl4c<bl8gg>l4c.l8def",
    "l2gl8cdl4e.l8f",
    "l4dl2c.p1p1",
};

// "America" (America the Beautiful), in C, 4/4 with a pickup.
constexpr std::string_view Song4[] = {
    "MBt120O2l4gg.l8el4egg.l8dl4defga",
    "bl2g.l4gg.l8el4egg.l8dl4d>dc+de<b",
    ">l2d.l4de.l8dl4dcc.<l8bl4b>cd<bag>l2c.",
    "l4cc.<l8al4a>cc.<l8gl4gg",
    "a>c<g>dl2c.p1p1",
};

// "Battle Hymn of Republic": verse and chorus in dotted rhythm; the
// chorus's third line (slot 10) is its first (slot 8). The long lines give
// each note its own length ("f8." over a default of sixteenths) so that a
// line fits one fragment.
constexpr std::string_view Song5[] = {
    "MBt120o2 l16ffl8f.l16fl8f.l16e",
    "b-8.>cd8.dd8.c<b-8.ag4g8.a",
    "l8g.l16al8b-.l16al8b-.l16gl8f.l16d",
    "l8f.l16gl8f.l16dl4cl8f.l16f",
    "l8f.l16e-l8d.l16fl8b-.l16>cl8d.l16d",
    "l8d.l16cl8<b-.l16al4gg",
    ">l4cc<b-al2b-.l8f.l16f",
    "f8.e-d8.fb-8.>cd8.<b-g8.ab-8.ag4f8.f",
    "g8.ab-8.ab-8.gf8.df8.gf8.dc4f8.f",
    "f8.e-d8.fb-8.>cd8.<b-g8.ab-8.ag4f8.f",
    "l4>cc<b-al2b-.p1p1",
};

// "Yankee Doodle Boy": the chorus.
constexpr std::string_view Song6[] = {
    "MBt140o2l4d.l8cc<b-ab->l2c",
    "l4<a>cd.l8cc<b-ab-l2g",
    "l4>cl8<b-al4b->cl8dcl4<b-al8gal4b-",
    "l8>c<b-agl4fal2f>",
    "l4d.l8cc<b-ab->l2cl4<a>c",
    "d.l8cc<b-ab-l2gl4a>c",
    "l8ddddc<b->cdl4c<al8gal4b-",
    ">l4c.l8dc<b-agl2fp1",
};

// "When Johnny Comes Marching", in G minor, 6/8.
constexpr std::string_view Song7[] = {
    "MBt180o2l4gl8dggl4gl8al4b-l8al4b-",
    ">l8cl2dl8p8cl2dl8p8<dl4gl8gl4gl8a",
    "l4b-l8al4b-l8gl2al8p8f+l2al8p8>d",
    "l4dl8dl4dl8c<l4b->l8cl4dl8c",
    "l4cl8cl4cl8<b-l4al8b->l4cl8<d",
    "l4gl8al4b->l8cl4dl8<b-l4al8f+l1gp2p1",
};

}  // namespace

std::span<const std::string_view> songFragments(int song) {
    switch (song) {
    case 1: return Song1;
    case 2: return Song2;
    case 3: return Song3;
    case 4: return Song4;
    case 5: return Song5;
    case 6: return Song6;
    case 7: return Song7;
    default: return {};
    }
}

}  // namespace sv
