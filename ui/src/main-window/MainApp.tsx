// Placeholder until the main window lands.
export function MainApp() {
  return (
    <main>
      <h1>Vantoli</h1>
    </main>
  );
}
