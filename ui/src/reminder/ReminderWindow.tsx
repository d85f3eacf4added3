// The reminder window's view is built later; this keeps its mount point in place.
export function ReminderWindow() {
  return (
    <main className="reminder-window">
      <h1>Vantoli</h1>
    </main>
  );
}
