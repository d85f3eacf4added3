// Start-up marks on the page's own `performance` timeline. The shell reads them back when a
// start is traced for the start-up benchmark; otherwise they are a few entries nobody reads.
const PREFIX = 'vantoli:';

export function markStart(name: string): void {
  try {
    performance.mark(PREFIX + name);
  } catch {
    // No timeline: nothing to mark.
  }
}

let firstSnapshotSeen = false;

// The page's first snapshot: asked, answered, the commit that draws it and the frame after.
export function markFirstSnapshot<T>(answer: () => Promise<T>): Promise<T> {
  if (firstSnapshotSeen) return answer();
  firstSnapshotSeen = true;
  markStart('snapshot-asked');
  const promise = answer();
  promise.then(
    () => {
      markStart('snapshot-answered');
      const root = document.getElementById('root');
      if (!root || typeof MutationObserver === 'undefined') return;
      const observer = new MutationObserver(() => {
        observer.disconnect();
        markStart('data-commit');
        if (typeof requestAnimationFrame !== 'function') return;
        requestAnimationFrame(() => {
          markStart('data-frame');
          setTimeout(() => markStart('data-painted'), 0);
        });
      });
      observer.observe(root, { childList: true, subtree: true, characterData: true, attributes: true });
    },
    () => undefined,
  );
  return promise;
}
