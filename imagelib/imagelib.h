// The image library: the in-memory header of an image file, the result codes and the operations
// that read and write headers and data. An image file is a header of tagged big-endian items
// followed by the data; which item carries which field is read from the data dictionaries in the
// folder named by the environment variable KORALIN_ENV.
#pragma once

#include <cstdio>

// Result codes, one name for each; 0 is success and the numbers never change.
enum : int {
  K_OK = 0,
  K_NO_MEMORY = 1,              // allocating an item value failed
  K_SHORT_READ = 2,             // a read delivered fewer items than asked for
  K_SHORT_WRITE = 3,            // a write accepted fewer items than asked for
  K_SEEK_FAILED = 5,            // a stream seek failed
  K_NO_ENVIRONMENT = 7,         // KORALIN_ENV is not set, so no dictionary can be found
  K_BAD_LAYOUT = 100,           // a group or the recognition code or data type item is misplaced
  K_BAD_DATA_TYPE = 102,        // the data type is unknown or not marked valid
  K_NO_DICTIONARY = 103,        // the data dictionary cannot be opened or is malformed
  K_MISSING_TYPE1 = 104,        // 104, 106, 107: header read or written, some items absent
  K_BAD_RECOGNITION_CODE = 105, // the recognition code is not "KORALIN1.0"
  K_MISSING_TYPE1D = 106,       // an item of type "1D" is absent, none of type "1"
  K_MISSING_TYPE2 = 107,        // an item of type "2", "2D" or "3" is absent, none of "1" or "1D"
  K_CLOSE_SEEK_FAILED = -1,     // KCloseData could not move back to the data group's length
};

// Data types, the values of gen.data_type. Each selects the part record, the dictionary and the
// data group that go with it; any other value is refused with K_BAD_DATA_TYPE.
enum : short {
  K_DATA_IMAGE0 = 0,          // a scene: scn and the "SCENE_V" dictionary, voxels in group 7FE0
  K_DATA_IMAGE1 = 1,          // a scene as well
  K_DATA_STRUCTURE_100 = 100, // 100 to 122: structures, str and "STRUCTURE_V", group 8001
  K_DATA_STRUCTURE_110 = 110,
  K_DATA_STRUCTURE_111 = 111,
  K_DATA_STRUCTURE_120 = 120,
  K_DATA_STRUCTURE_121 = 121,
  K_DATA_STRUCTURE_122 = 122,
  K_DATA_DISPLAY_200 = 200, // displays: dsp and "DISPLAY_V", group 8021
};

// Bytes of one slot of a label block: a label of at most 299 characters and its terminator.
constexpr int K_LABEL_SIZE = 300;

// Text fields are zero-terminated in arrays of the size shown; allocated texts (char *) and lists
// (pointers) are heap blocks, null when absent. A label block points to consecutive slots. Each
// field has a one-bit flag: 1 when the field holds a value read from a file, or one to write.
struct GeneralRecord {
  char recognition_code[80];
  char date[15];
  char time[15];
  short data_type;
  char identifying_code[10];
  char identifying_text_1[80];
  char identifying_text_2[80];
  char identifying_text_3[80];
  char identifying_text_4[80];
  char identifying_text_5[80];
  char private_text_1[80];
  char private_text_2[80];
  char *private_string_1;
  char *private_string_2;
  char patient_text_1[80];
  char patient_text_2[80];
  float acquisition_value_1;
  float kvp[2];
  float acquisition_value_2;
  float acquisition_value_3;
  char *acquisition_string;
  float acquisition_value_4;
  char relationship_code_1[10];
  char relationship_code_2[10];
  short gray_descriptor[3];
  short red_descriptor[3];
  short green_descriptor[3];
  short blue_descriptor[3];
  short *gray_lookup_data; // gray_descriptor[0] values, likewise for the other colours
  short *red_lookup_data;
  short *green_lookup_data;
  short *blue_lookup_data;

  unsigned recognition_code_valid : 1;
  unsigned date_valid : 1;
  unsigned time_valid : 1;
  unsigned data_type_valid : 1;
  unsigned identifying_code_valid : 1;
  unsigned identifying_text_1_valid : 1;
  unsigned identifying_text_2_valid : 1;
  unsigned identifying_text_3_valid : 1;
  unsigned identifying_text_4_valid : 1;
  unsigned identifying_text_5_valid : 1;
  unsigned private_text_1_valid : 1;
  unsigned private_text_2_valid : 1;
  unsigned private_string_1_valid : 1;
  unsigned private_string_2_valid : 1;
  unsigned patient_text_1_valid : 1;
  unsigned patient_text_2_valid : 1;
  unsigned acquisition_value_1_valid : 1;
  unsigned kvp_valid : 1;
  unsigned acquisition_value_2_valid : 1;
  unsigned acquisition_value_3_valid : 1;
  unsigned acquisition_string_valid : 1;
  unsigned acquisition_value_4_valid : 1;
  unsigned relationship_code_1_valid : 1;
  unsigned relationship_code_2_valid : 1;
  unsigned gray_descriptor_valid : 1;
  unsigned red_descriptor_valid : 1;
  unsigned green_descriptor_valid : 1;
  unsigned blue_descriptor_valid : 1;
  unsigned gray_lookup_data_valid : 1;
  unsigned red_lookup_data_valid : 1;
  unsigned green_lookup_data_valid : 1;
  unsigned blue_lookup_data_valid : 1;
};

// A scene: a stack of slices (dimension 3) or a series of stacks (dimension 4).
struct SceneRecord {
  short dimension;
  float *domain;                    // origin, then one direction per axis: d * (d + 1) values
  char (*axis_label)[K_LABEL_SIZE]; // dimension slots
  short *measurement_unit;          // dimension values
  short num_of_density_values;
  short *density_measurement_unit; // num_of_density_values values, as the two lists below
  float *smallest_density_value;
  float *largest_density_value;
  short num_of_integers;
  short *signed_bits; // num_of_integers values
  short num_of_bits;  // bits per pixel
  short *bit_fileds;  // a pair of bit positions per density value
  short layout_code_1;
  short layout_code_2;
  short xysize[2];         // width and height of a slice in pixels
  short *num_of_subscenes; // d 3: the slice count; d 4: the stack count, then slices per stack
  float xypixsz[2];        // pixel size along the two axes of xysize
  float *loc_of_subscenes; // the sum of the num_of_subscenes values
  char *description;

  unsigned dimension_valid : 1;
  unsigned domain_valid : 1;
  unsigned axis_label_valid : 1;
  unsigned measurement_unit_valid : 1;
  unsigned num_of_density_values_valid : 1;
  unsigned density_measurement_unit_valid : 1;
  unsigned smallest_density_value_valid : 1;
  unsigned largest_density_value_valid : 1;
  unsigned num_of_integers_valid : 1;
  unsigned signed_bits_valid : 1;
  unsigned num_of_bits_valid : 1;
  unsigned bit_fileds_valid : 1;
  unsigned layout_code_1_valid : 1;
  unsigned layout_code_2_valid : 1;
  unsigned xysize_valid : 1;
  unsigned num_of_subscenes_valid : 1;
  unsigned xypixsz_valid : 1;
  unsigned loc_of_subscenes_valid : 1;
  unsigned description_valid : 1;
};

// A set of structures derived from scenes. In the counts, S is num_of_structures, T and N are
// num_of_components_in_TSE and num_of_components_in_NTSE.
struct StructureRecord {
  short dimension;
  short num_of_structures;
  float *domain;                         // S blocks of d * (d + 1) values
  char (*axis_label)[K_LABEL_SIZE];      // dimension slots
  short *measurement_unit;               // dimension values
  char (*structure_label)[K_LABEL_SIZE]; // S slots
  int *num_of_TSE;                       // S values, as num_of_NTSE
  int *num_of_NTSE;
  short num_of_components_in_TSE;
  short num_of_components_in_NTSE;
  short *TSE_measurement_unit;  // T values
  short *NTSE_measurement_unit; // N values
  float *smallest_value;        // S * T values, as largest_value
  float *largest_value;
  short num_of_integers_in_TSE;
  short *signed_bits_in_TSE; // num_of_integers_in_TSE values
  short num_of_bits_in_TSE;
  short *bit_fields_in_TSE; // 2 * T values
  short num_of_integers_in_NTSE;
  short *signed_bits_in_NTSE; // num_of_integers_in_NTSE values
  short num_of_bits_in_NTSE;
  short *bit_fields_in_NTSE; // 2 * N values
  short *num_of_samples;     // counted as num_of_subscenes of a scene
  float xysize[2];
  float *loc_of_samples; // the sum of the num_of_samples values
  short num_of_elements;
  short *description_of_element; // num_of_elements values
  float *parameter_vectors;      // S * num_of_elements values
  float *min_max_coordinates;    // S * dimension * 2 values
  float *volume;                 // S values, as the two lists below
  float *surface_area;
  float *rate_of_change_volume;
  char *description;

  unsigned dimension_valid : 1;
  unsigned num_of_structures_valid : 1;
  unsigned domain_valid : 1;
  unsigned axis_label_valid : 1;
  unsigned measurement_unit_valid : 1;
  unsigned structure_label_valid : 1;
  unsigned num_of_TSE_valid : 1;
  unsigned num_of_NTSE_valid : 1;
  unsigned num_of_components_in_TSE_valid : 1;
  unsigned num_of_components_in_NTSE_valid : 1;
  unsigned TSE_measurement_unit_valid : 1;
  unsigned NTSE_measurement_unit_valid : 1;
  unsigned smallest_value_valid : 1;
  unsigned largest_value_valid : 1;
  unsigned num_of_integers_in_TSE_valid : 1;
  unsigned signed_bits_in_TSE_valid : 1;
  unsigned num_of_bits_in_TSE_valid : 1;
  unsigned bit_fields_in_TSE_valid : 1;
  unsigned num_of_integers_in_NTSE_valid : 1;
  unsigned signed_bits_in_NTSE_valid : 1;
  unsigned num_of_bits_in_NTSE_valid : 1;
  unsigned bit_fields_in_NTSE_valid : 1;
  unsigned num_of_samples_valid : 1;
  unsigned xysize_valid : 1;
  unsigned loc_of_samples_valid : 1;
  unsigned num_of_elements_valid : 1;
  unsigned description_of_element_valid : 1;
  unsigned parameter_vectors_valid : 1;
  unsigned min_max_coordinates_valid : 1;
  unsigned volume_valid : 1;
  unsigned surface_area_valid : 1;
  unsigned rate_of_change_volume_valid : 1;
  unsigned description_valid : 1;
};

// A set of rendered display images.
struct DisplayRecord {
  short dimension;
  short measurement_unit[2];
  short num_of_elems;
  float *smallest_value; // num_of_elems values, as largest_value
  float *largest_value;
  short num_of_integers;
  short *signed_bits; // num_of_integers values
  short num_of_bits;
  short *bit_fields; // 2 * num_of_elems values
  short layout_code_1;
  short layout_code_2;
  short num_of_images;
  short xysize[2];
  float xypixsz[2];
  char *label;
  short *pv; // num_of_images values
  char *description;

  unsigned dimension_valid : 1;
  unsigned measurement_unit_valid : 1;
  unsigned num_of_elems_valid : 1;
  unsigned smallest_value_valid : 1;
  unsigned largest_value_valid : 1;
  unsigned num_of_integers_valid : 1;
  unsigned signed_bits_valid : 1;
  unsigned num_of_bits_valid : 1;
  unsigned bit_fields_valid : 1;
  unsigned layout_code_1_valid : 1;
  unsigned layout_code_2_valid : 1;
  unsigned num_of_images_valid : 1;
  unsigned xysize_valid : 1;
  unsigned xypixsz_valid : 1;
  unsigned label_valid : 1;
  unsigned pv_valid : 1;
  unsigned description_valid : 1;
};

// The whole header. Reading fills gen and the part record of the data type and leaves the other
// two all zero; writing uses gen and the part record selected by gen.data_type.
struct FileHeader {
  GeneralRecord gen;
  SceneRecord scn;
  StructureRecord str;
  DisplayRecord dsp;
};

// Reads the header at the start of fp (open for binary reading, positioned at offset 0) into *vh.
// Returns K_OK, or K_MISSING_TYPE1, K_MISSING_TYPE1D or K_MISSING_TYPE2 when items were absent:
// their _valid flag is 0, some have defaults, and group and element (buffers of at least 5
// characters) name the most severe one, as four lowercase hex digits each.
// K_BAD_RECOGNITION_CODE: the recognition code is not "KORALIN1.0" (*vh all zero); K_BAD_LAYOUT:
// the recognition code or data type item is misplaced; K_BAD_DATA_TYPE: unknown data type;
// K_NO_ENVIRONMENT, K_NO_DICTIONARY: the dictionary cannot be loaded; K_NO_MEMORY, K_SHORT_READ,
// K_SEEK_FAILED: allocation, read or seek failure. On K_SHORT_READ, K_SEEK_FAILED and K_BAD_LAYOUT
// from the recognition-code probe *vh, group and element are untouched; otherwise *vh is cleared
// first without freeing what it pointed to. Heap members made by the call belong to the caller,
// also after a failure. The stream position afterwards is undefined: use KSeekData. Null arguments
// are fatal. Not reentrant: the dictionary and the missing-item report are process-wide.
int KReadHeader(FILE *fp, FileHeader *vh, char *group, char *element);

// Writes *vh as a complete header from offset 0 of fp (seekable, open for update) and leaves the
// stream where the data begins. Fields whose flag is 0 are written as empty items and counted in
// the missing-item report: returns K_OK, or K_MISSING_TYPE1, K_MISSING_TYPE1D or K_MISSING_TYPE2
// with group and element (at least 5 characters each) naming the most severe absent field.
// K_BAD_DATA_TYPE, K_NO_ENVIRONMENT, K_NO_DICTIONARY: nothing written; K_NO_MEMORY, K_SHORT_WRITE,
// K_SEEK_FAILED: stopped part way. A null fp, group or element, an unset recognition-code flag, a
// recognition code other than "KORALIN1.0" and inconsistent flags or lists are fatal. *vh is only
// read. Not reentrant, as KReadHeader.
int KWriteHeader(FILE *fp, const FileHeader *vh, char *group, char *element);

// Scans the groups from the start of fp and stores the offset of the first data byte in *hdrlen.
// Returns K_OK with the stream just after the data group's length item; K_BAD_LAYOUT when a group
// does not begin with a 4-byte group-length item; K_SHORT_READ when the scan runs off the end of
// the file; K_SEEK_FAILED on a seek failure. Null arguments are fatal.
int KGetHeaderLength(FILE *fp, long *hdrlen);

// Positions fp at offset bytes past the first data byte. Returns K_OK, or the code of
// KGetHeaderLength, or K_SEEK_FAILED when a seek fails. A null fp is fatal.
int KSeekData(FILE *fp, long offset);

// Reads items values of size bytes (1, 2 or 4) from the current position of fp into data,
// converting 2- and 4-byte values from file order to host order. Stores the count read in
// *items_read and returns K_OK when it is items, else K_SHORT_READ (the values read then stay in
// file order).
// Null pointers, items <= 0 and other sizes are fatal.
int KReadData(void *data, int size, int items, FILE *fp, int *items_read);

// Writes items values of size bytes (1, 2 or 4) from data at the current position of fp in file
// order; data is not changed. Stores the count written in *items_written and returns K_OK when it
// is items, else K_SHORT_WRITE. Null pointers, items <= 0 and other sizes are fatal.
int KWriteData(const void *data, int size, int items, FILE *fp, int *items_written);

// Finishes a file written with KWriteHeader and KWriteData (open for update): fills in the length
// fields that depend on the file's size and closes fp. Returns K_OK when fp was closed; otherwise
// K_SHORT_READ, K_SHORT_WRITE, K_SEEK_FAILED, K_BAD_LAYOUT or K_CLOSE_SEEK_FAILED and fp stays
// open and the caller's, except for a K_SHORT_WRITE from closing itself after everything was
// written. A null fp is fatal.
int KCloseData(FILE *fp);

// Frees every heap member of *vh (the texts, lists and label blocks of all four records), as
// KReadHeader leaves them to the caller, and sets *vh to all zero. *vh must hold only null
// pointers and blocks of malloc (as after KReadHeader, or a record cleared to zero); a null vh is
// ignored.
void KFreeHeader(FileHeader *vh);

// Writes into folder (size bytes) where the installation that holds the running program keeps
// its data dictionaries: the program's own folder, found through /proc/self/exe, then the path
// from an installation's programs to its dictionaries ("../share/koralin" for a usual prefix), so
// that a prefix moved elsewhere still finds its own. Returns K_OK, or K_NO_ENVIRONMENT with
// folder "" when the program's location is unknown or the path does not fit (folder may then be
// null when size is 0).
int KInstalledDictionaryFolder(char *folder, int size);

// When KORALIN_ENV is not set, sets it to KInstalledDictionaryFolder's folder if that folder holds
// FILES/SCENE_V1.0.SPC; a KORALIN_ENV already set is left as it is, and the header operations
// then behave exactly as without this call. Returns K_OK when KORALIN_ENV is set afterwards, else
// K_NO_ENVIRONMENT. Programs call it first, before any other thread runs.
int KUseInstalledDictionaries(void);
