/* The reference program of the benchmarks: a plain C program that does the
 * banner job with kavrolin's output bytes, as a careful C programmer would
 * write it without any of kavrolin's machinery. It reads txt/banner.txt from
 * the working directory and writes it to standard output, every character in
 * its own 24-bit colour along the cyan, blue and purple gradient:
 *
 *   kavrolin_reference
 *
 * One pass over the text makes the output in memory (the buffer grows by
 * doubling when fewer bytes are left than one character can need), with the
 * colour taken from the gradient for every character at a position that
 * grows by one addition a character; the escape sequence is formatted anew
 * only where the colour's bytes change. The whole output then goes out with
 * one write loop. A byte that does not start a well-formed UTF-8 sequence is
 * written as U+FFFD. A missing or unreadable file prints nothing; the exit
 * status is 1 only when memory runs out or the write fails.
 *
 * Build it with -ffp-contract=off: a fused multiply-add would round the
 * gradient's components differently from kavrolin. */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The bytes of one input text: data[0..size). */
struct Text {
  unsigned char* data;
  size_t size;
};

/* Reads the whole file into text; on a failure keeps what was read before
 * it. Returns 0 only when memory runs out. */
static int ReadBanner(const char* path, struct Text* text) {
  text->data = NULL;
  text->size = 0;
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  struct stat info;
  size_t capacity = 4096;
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    capacity = (size_t)info.st_size + 1;
  }
  for (;;) {
    if (text->data == NULL || text->size == capacity) {
      if (text->data != NULL) capacity *= 2;
      unsigned char* grown = realloc(text->data, capacity);
      if (grown == NULL) {
        close(fd);
        return 0;
      }
      text->data = grown;
    }
    const ssize_t got =
        read(fd, text->data + text->size, capacity - text->size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text->size += (size_t)got;
  }
  close(fd);
  return 1;
}

/* Writes all of data to standard output; returns 0 on a failure. */
static int WriteAll(const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    data += wrote;
    size -= (size_t)wrote;
  }
  return 1;
}

/* The length of the well-formed UTF-8 sequence at s (s[0] >= 0x80, n bytes
 * left from s), or 0 when s[0] does not start one. The second byte's range
 * depends on the lead byte, which rules out overlong forms, surrogates and
 * values above U+10FFFF; later bytes are 0x80 to 0xBF. */
static size_t SequenceLength(const unsigned char* s, size_t n) {
  const unsigned char lead = s[0];
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n < length || s[1] < low || s[1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  }
  return length;
}

/* The gradient's stops, evenly spaced from 0 to 1, components in 0 to 1. */
struct Stop {
  double position;
  double red, green, blue;
};

static const struct Stop kStops[] = {
    {0.0, 0.0 / 255.0, 255.0 / 255.0, 255.0 / 255.0}, /* cyan */
    {0.5, 0.0 / 255.0, 0.0 / 255.0, 255.0 / 255.0},   /* blue */
    {1.0, 128.0 / 255.0, 0.0 / 255.0, 128.0 / 255.0}, /* purple */
};
enum { kStopCount = sizeof kStops / sizeof kStops[0] };

/* One colour byte: the component times 255, plus one half, cut toward zero. */
static unsigned ColourByte(double component) {
  return (unsigned)(component * 255.0 + 0.5);
}

/* The colour at position t as 0xRRGGBB: before the first stop the first
 * stop's colour, past the last the last's, otherwise interpolated between
 * the first pair of stops that holds t. */
static unsigned long ColourAt(double t) {
  const struct Stop* colour = &kStops[0];
  struct Stop mixed;
  if (t > kStops[kStopCount - 1].position) {
    colour = &kStops[kStopCount - 1];
  } else if (!(kStops[0].position > t)) {
    for (int k = 0; k + 1 < kStopCount; ++k) {
      const struct Stop* a = &kStops[k];
      const struct Stop* b = &kStops[k + 1];
      if (a->position <= t && t <= b->position) {
        const double u = (t - a->position) / (b->position - a->position);
        mixed.red = a->red + (b->red - a->red) * u;
        mixed.green = a->green + (b->green - a->green) * u;
        mixed.blue = a->blue + (b->blue - a->blue) * u;
        colour = &mixed;
        break;
      }
    }
  }
  return (unsigned long)ColourByte(colour->red) << 16 |
         (unsigned long)ColourByte(colour->green) << 8 |
         ColourByte(colour->blue);
}

/* Appends the decimal digits of value (below 1000) at out; returns the end. */
static unsigned char* AppendDecimal(unsigned char* out, unsigned value) {
  if (value >= 100) *out++ = (unsigned char)('0' + value / 100);
  if (value >= 10) *out++ = (unsigned char)('0' + value / 10 % 10);
  *out++ = (unsigned char)('0' + value % 10);
  return out;
}

/* Writes ESC "[38;2;R;G;Bm" for the colour into opening; returns its
 * length. */
static size_t FormatOpening(unsigned char* opening, unsigned long colour) {
  static const char kStart[] = "\x1b[38;2;";
  unsigned char* out = opening;
  memcpy(out, kStart, sizeof kStart - 1);
  out += sizeof kStart - 1;
  out = AppendDecimal(out, (unsigned)(colour >> 16 & 0xFF));
  *out++ = ';';
  out = AppendDecimal(out, (unsigned)(colour >> 8 & 0xFF));
  *out++ = ';';
  out = AppendDecimal(out, (unsigned)(colour & 0xFF));
  *out++ = 'm';
  return (size_t)(out - opening);
}

/* U+FFFD, which stands for every bad byte, and the closing ESC "[0m". */
static const unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};
static const unsigned char kClosing[] = {0x1B, '[', '0', 'm'};

/* The most one character adds to the output: the longest opening
 * (ESC "[38;2;255;255;255m", 19 bytes), four bytes of character and the
 * closing ESC "[0m". */
enum { kMostPerCharacter = 19 + 4 + 4 };

int main(void) {
  struct Text text;
  if (!ReadBanner("txt/banner.txt", &text)) return 1;
  const unsigned char* in = text.data;
  const size_t size = text.size;

  /* The step counts bytes without spaces; the walk below goes once per
   * character, spaces included. */
  size_t counted = 0;
  for (size_t k = 0; k < size; ++k) counted += in[k] != ' ';
  if (counted <= 1) return WriteAll(in, size) ? 0 : 1;
  const double step = 1.0 / (double)(counted - 1);

  /* A banner of blocks and spaces takes about 13 bytes of output an input
   * byte, one of ASCII about 24: the buffer starts at 14 and doubles when the
   * room left may not hold the next character. */
  if (size > ((size_t)-1 / 2 - kMostPerCharacter) / 14) return 1;
  size_t capacity = size * 14 + kMostPerCharacter;
  unsigned char* out = malloc(capacity);
  if (out == NULL) return 1;
  size_t used = 0;
  unsigned char opening[32];
  size_t openingSize = 0;
  unsigned long lastColour = (unsigned long)-1;
  double position = 0.0;
  size_t at = 0;
  while (at < size) {
    if (capacity - used < kMostPerCharacter) {
      if (capacity > (size_t)-1 / 2) return 1;
      capacity *= 2;
      unsigned char* grown = realloc(out, capacity);
      if (grown == NULL) return 1;
      out = grown;
    }
    const unsigned long colour = ColourAt(position);
    if (colour != lastColour) {
      openingSize = FormatOpening(opening, colour);
      lastColour = colour;
    }
    memcpy(out + used, opening, openingSize);
    used += openingSize;
    if (in[at] < 0x80) {
      out[used++] = in[at++];
    } else {
      const size_t length = SequenceLength(in + at, size - at);
      if (length == 0) {
        memcpy(out + used, kReplacement, sizeof kReplacement);
        used += sizeof kReplacement;
        at += 1;
      } else {
        memcpy(out + used, in + at, length);
        used += length;
        at += length;
      }
    }
    memcpy(out + used, kClosing, sizeof kClosing);
    used += sizeof kClosing;
    position += step;
  }
  return WriteAll(out, used) ? 0 : 1;
}
