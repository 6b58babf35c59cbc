/* The floor of the one-line listing: reads a folder, sorts the names, and
 * for each file opens it by its path, reads up to 200 bytes, closes it and
 * writes the bytes and a line break to stdout.
 *
 *   floor_listing_loop DIR */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int CompareNames(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: floor_listing_loop DIR\n", stderr);
    return 2;
  }
  const char *folder = argv[1];
  DIR *dir = opendir(folder);
  if (!dir) {
    perror(folder);
    return 1;
  }
  size_t count = 0, room = 1024;
  char **names = malloc(room * sizeof *names);
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_type == DT_DIR) continue;
    if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
    names[count++] = strdup(entry->d_name);
  }
  closedir(dir);
  qsort(names, count, sizeof *names, CompareNames);

  size_t folderLength = strlen(folder);
  char path[4096 + 256];
  char head[200];
  for (size_t i = 0; i < count; i++) {
    size_t nameLength = strlen(names[i]);
    if (folderLength + 1 + nameLength < sizeof path) {
      memcpy(path, folder, folderLength);
      path[folderLength] = '/';
      memcpy(path + folderLength + 1, names[i], nameLength + 1);
      int fd = open(path, O_RDONLY);
      if (fd >= 0) {
        ssize_t got = read(fd, head, sizeof head);
        close(fd);
        if (got > 0) fwrite(head, 1, (size_t)got, stdout);
        putchar('\n');
      }
    }
    free(names[i]);
  }
  free(names);
  return fflush(stdout) == 0 ? 0 : 1;
}
