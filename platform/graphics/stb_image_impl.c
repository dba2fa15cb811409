/* The one translation unit that holds stb_image's implementation. Only the decoders the toolkit
   reads are compiled in. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
