/* The floor of the one-line listing read by several threads: reads a
 * folder and sorts the names, as floor_listing_loop does; then THREADS
 * threads take the files in turn, each opening a file by its path, reading
 * up to 200 bytes and closing it; then the heads are written to stdout in
 * the names' order, each followed by a line break.
 *
 *   floor_listing_threads THREADS DIR */
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kHead = 200 };

static const char *folder;
static size_t folderLength, count;
static char **names;
static char *heads;  /* count slots of kHead bytes */
static ssize_t *got; /* the bytes read of each file; -1 where it did not open */
static atomic_size_t next;

static int CompareNames(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

static void *Read(void *unused) {
  (void)unused;
  char path[4096 + 256];
  for (size_t i; (i = atomic_fetch_add(&next, 1)) < count;) {
    got[i] = -1;
    size_t nameLength = strlen(names[i]);
    if (folderLength + 1 + nameLength >= sizeof path) continue;
    memcpy(path, folder, folderLength);
    path[folderLength] = '/';
    memcpy(path + folderLength + 1, names[i], nameLength + 1);
    int fd = open(path, O_RDONLY);
    if (fd < 0) continue;
    got[i] = read(fd, heads + i * kHead, kHead);
    if (got[i] < 0) got[i] = 0;
    close(fd);
  }
  return NULL;
}

int main(int argc, char **argv) {
  int threads = argc == 3 ? atoi(argv[1]) : 0;
  if (threads < 1 || threads > 1024) {
    fputs("usage: floor_listing_threads THREADS DIR\n", stderr);
    return 2;
  }
  folder = argv[2];
  folderLength = strlen(folder);
  DIR *dir = opendir(folder);
  if (!dir) {
    perror(folder);
    return 1;
  }
  size_t room = 1024;
  names = malloc(room * sizeof *names);
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_type == DT_DIR) continue;
    if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
    names[count++] = strdup(entry->d_name);
  }
  closedir(dir);
  qsort(names, count, sizeof *names, CompareNames);

  heads = malloc(count * kHead + 1);
  got = malloc((count + 1) * sizeof *got);
  pthread_t *readers = malloc((size_t)threads * sizeof *readers);
  for (int t = 0; t < threads; t++)
    if (pthread_create(&readers[t], NULL, Read, NULL) != 0) return 1;
  for (int t = 0; t < threads; t++) pthread_join(readers[t], NULL);

  for (size_t i = 0; i < count; i++) {
    if (got[i] >= 0) {
      fwrite(heads + i * kHead, 1, (size_t)got[i], stdout);
      putchar('\n');
    }
    free(names[i]);
  }
  free(names);
  free(heads);
  free(got);
  free(readers);
  return fflush(stdout) == 0 ? 0 : 1;
}
