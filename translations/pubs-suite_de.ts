<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>frmTestBoundCombo</name>
    <message>
        <source>Test Bound Control</source>
        <translation>Test des gebundenen Steuerelements</translation>
    </message>
    <message>
        <source>SuspectId:</source>
        <translation>Verdächtigen-ID:</translation>
    </message>
    <message>
        <source>Last Name:</source>
        <translation>Nachname:</translation>
    </message>
    <message>
        <source>First Name:</source>
        <translation>Vorname:</translation>
    </message>
    <message>
        <source>Middle Name:</source>
        <translation>Zweiter Vorname:</translation>
    </message>
    <message>
        <source>Alias:</source>
        <translation>Alias:</translation>
    </message>
    <message>
        <source>Eye Color:</source>
        <translation>Augenfarbe:</translation>
    </message>
    <message>
        <source>Hair Color:</source>
        <translation>Haarfarbe:</translation>
    </message>
    <message>
        <source>Religion:</source>
        <translation>Religion:</translation>
    </message>
    <message>
        <source>Marital Status:</source>
        <translation>Familienstand:</translation>
    </message>
    <message>
        <source>Criminal Suspects</source>
        <translation>Tatverdächtige</translation>
    </message>
</context>
<context>
    <name>pubs::author_client::frmDetails</name>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip Code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Contract</source>
        <translation>Vertrag</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>pubs::author_client::frmMain</name>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Autoren</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip</source>
        <translation>PLZ</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Contract</source>
        <translation>Vertrag</translation>
    </message>
    <message>
        <source>New Author</source>
        <translation>Neuer Autor</translation>
    </message>
    <message>
        <source>Edit Author</source>
        <translation>Autor bearbeiten</translation>
    </message>
</context>
<context>
    <name>pubs::author_editor::frmAuthors</name>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip Code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Contract</source>
        <translation>Vertrag</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Use Execute</source>
        <translation>Execute verwenden</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Autoren</translation>
    </message>
</context>
<context>
    <name>pubs::author_list::frmAuthors</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip</source>
        <translation>PLZ</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Autoren</translation>
    </message>
</context>
<context>
    <name>pubs::batch_update::frmDetails</name>
    <message>
        <source>First</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip Code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Edit Author</source>
        <translation>Autor bearbeiten</translation>
    </message>
</context>
<context>
    <name>pubs::batch_update::frmMain</name>
    <message>
        <source>Reading the authors…</source>
        <translation>Die Autoren werden gelesen…</translation>
    </message>
    <message>
        <source>Sending the changes…</source>
        <translation>Die Änderungen werden gesendet…</translation>
    </message>
    <message>
        <source>Apply Changes</source>
        <translation>Änderungen übernehmen</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Autoren</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Zip</source>
        <translation>PLZ</translation>
    </message>
    <message numerus="yes">
        <source>The changes to %n author(s) have not been sent to the database.</source>
        <translation>
            <numerusform>Die Änderungen an %n Autor wurden nicht an die Datenbank gesendet.</numerusform>
            <numerusform>Die Änderungen an %n Autoren wurden nicht an die Datenbank gesendet.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save sends them now, as Apply Changes does; Discard closes the window without them.</source>
        <translation>„Speichern“ sendet sie jetzt, wie es „Änderungen übernehmen“ tut; „Verwerfen“ schließt das Fenster ohne sie.</translation>
    </message>
    <message numerus="yes">
        <source>Another user changed or deleted %n of the authors you changed since the list was read; no change of the batch was written.</source>
        <translation>
            <numerusform>Ein anderer Benutzer hat %n der Autoren, die Sie geändert haben, geändert oder gelöscht, seit die Liste gelesen wurde; keine Änderung des Stapels wurde geschrieben.</numerusform>
            <numerusform>Ein anderer Benutzer hat %n der Autoren, die Sie geändert haben, geändert oder gelöscht, seit die Liste gelesen wurde; keine Änderung des Stapels wurde geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
</context>
<context>
    <name>pubs::clerkhall::cAuthor</name>
    <message>
        <source>%1 reported %2 - %3</source>
        <translation>%1 meldete %2 - %3</translation>
    </message>
    <message>
        <source>An error occured while making the database connection.</source>
        <translation>Beim Herstellen der Datenbankverbindung ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>An error occured while inserting the author.</source>
        <translation>Beim Einfügen des Autors ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>An error occured while updating the author.</source>
        <translation>Beim Aktualisieren des Autors ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>An error occured while deleting the author.</source>
        <translation>Beim Löschen des Autors ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>An error occured while getting the list of authors.</source>
        <translation>Beim Abrufen der Autorenliste ist ein Fehler aufgetreten.</translation>
    </message>
</context>
<context>
    <name>pubs::code_combo_demo::frmTestBoundCombo</name>
    <message>
        <source>The suspects cannot be shown from %1:
%2

Codepickdemo reads CodeValues.mdb from its own folder. &quot;pubs-admin create-codevalues %1&quot; writes the sample file there (with --replace, in place of the file that is there).</source>
        <translation>Die Verdächtigen können nicht aus %1 angezeigt werden:
%2

Codepickdemo liest CodeValues.mdb aus seinem eigenen Ordner. „pubs-admin create-codevalues %1“ schreibt die Beispieldatei dorthin (mit --replace an die Stelle der Datei, die dort liegt).</translation>
    </message>
    <message>
        <source>%1 is open for reading only: %2. The suspects can be browsed but not changed.</source>
        <translation>%1 ist nur zum Lesen geöffnet: %2. Die Verdächtigen können durchgeblättert, aber nicht geändert werden.</translation>
    </message>
    <message>
        <source>%1: %2 The suspects can be browsed but not changed.</source>
        <translation>%1: %2 Die Verdächtigen können durchgeblättert, aber nicht geändert werden.</translation>
    </message>
    <message>
        <source>The %1 list cannot be read: %2</source>
        <translation>Die Liste „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The code-value combo (Codepick.ctlBoundCombo) cannot be created:
%1</source>
        <translation>Das Codewert-Kombinationsfeld (Codepick.ctlBoundCombo) kann nicht erstellt werden:
%1</translation>
    </message>
    <message>
        <source>The stored form of the window is damaged: %1</source>
        <translation>Das gespeicherte Formular des Fensters ist beschädigt: %1</translation>
    </message>
</context>
<context>
    <name>pubs::codepick::ctlBoundCombo</name>
    <message>
        <source>Invalid property value: the list has no entry %1.</source>
        <translation>Ungültiger Eigenschaftswert: Die Liste hat keinen Eintrag %1.</translation>
    </message>
    <message>
        <source>The code values cannot be loaded: the control has no database object (objDatabase is not set).</source>
        <translation>Die Codewerte können nicht geladen werden: Das Steuerelement hat kein Datenbankobjekt (objDatabase ist nicht gesetzt).</translation>
    </message>
    <message>
        <source>The code type &apos;%1&apos; has more values than the list can hold (%2); it holds the first %2.</source>
        <translation>Der Codetyp „%1“ hat mehr Werte, als die Liste fassen kann (%2); sie enthält die ersten %2.</translation>
    </message>
</context>
<context>
    <name>pubs::forms::ConflictDialog</name>
    <message>
        <source>Someone else changed or deleted each of these since it was read. Keep mine and Take theirs decide for what is selected in the table, at first everything; select one to decide it alone. Keep mine passes over what was deleted. Nothing is written before everything is decided.</source>
        <translation>Jemand anderes hat jeden dieser Einträge geändert oder gelöscht, seit er gelesen wurde. „Meine behalten“ und „Gespeicherte übernehmen“ entscheiden für das, was in der Tabelle ausgewählt ist, zu Beginn alles; wählen Sie einen Eintrag aus, um ihn allein zu entscheiden. „Meine behalten“ übergeht, was gelöscht wurde. Geschrieben wird erst, wenn alles entschieden ist.</translation>
    </message>
    <message>
        <source>Someone else deleted this since it was read, so there is nothing stored to write your values over. Take theirs drops your changes; Cancel writes nothing and keeps them.</source>
        <translation>Jemand anderes hat dies gelöscht, seit es gelesen wurde; es ist also nichts gespeichert, worüber Ihre Werte geschrieben werden könnten. „Gespeicherte übernehmen“ verwirft Ihre Änderungen; „Abbrechen“ schreibt nichts und behält sie.</translation>
    </message>
    <message>
        <source>Someone else changed this since it was read. Keep mine writes your values over the ones stored now; Take theirs shows the stored values and drops your changes; Cancel writes nothing and keeps your changes.</source>
        <translation>Jemand anderes hat dies geändert, seit es gelesen wurde. „Meine behalten“ schreibt Ihre Werte über die jetzt gespeicherten; „Gespeicherte übernehmen“ zeigt die gespeicherten Werte und verwirft Ihre Änderungen; „Abbrechen“ schreibt nichts und behält Ihre Änderungen.</translation>
    </message>
    <message>
        <source>&amp;Values:</source>
        <translation>&amp;Werte:</translation>
    </message>
    <message>
        <source>&amp;Keep mine</source>
        <translation>&amp;Meine behalten</translation>
    </message>
    <message>
        <source>&amp;Take theirs</source>
        <translation>&amp;Gespeicherte übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Werte</translation>
    </message>
    <message>
        <source>Keep mine passes over what was deleted: there is nothing stored to write your values over.</source>
        <translation>„Meine behalten“ übergeht, was gelöscht wurde: Es ist nichts gespeichert, worüber Ihre Werte geschrieben werden könnten.</translation>
    </message>
</context>
<context>
    <name>pubs::forms::DaoDataControl</name>
    <message>
        <source>The database &apos;%1&apos; cannot be opened for exclusive use: the suite&apos;s programs share their desktop databases.</source>
        <translation>Die Datenbank „%1“ kann nicht zur exklusiven Nutzung geöffnet werden: Die Programme der Suite teilen sich ihre Desktop-Datenbanken.</translation>
    </message>
    <message>
        <source>Press Escape to show the values now stored, then make your changes again.</source>
        <translation>Drücken Sie Esc, um die jetzt gespeicherten Werte anzuzeigen, und nehmen Sie Ihre Änderungen dann erneut vor.</translation>
    </message>
</context>
<context>
    <name>pubs::forms::DataControl</name>
    <message>
        <source>Undo the changes to this row</source>
        <translation>Die Änderungen an dieser Zeile rückgängig machen</translation>
    </message>
</context>
<context>
    <name>pubs::forms::LoginDialog</name>
    <message>
        <source>&amp;Remember the password</source>
        <translation>Passwort &amp;merken</translation>
    </message>
    <message>
        <source>Log in to %1</source>
        <translation>Bei %1 anmelden</translation>
    </message>
    <message>
        <source>No system keyring is running, so the password cannot be remembered.</source>
        <translation>Es läuft kein Schlüsselbund des Systems, daher kann das Passwort nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>pubs::forms::Navigation</name>
    <message>
        <source>First</source>
        <translation>Erster</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriger</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzter</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>pubs::forms::StandardKeys</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The help page of %1 is not there: %2 is missing. The pages are installed with the suite.</source>
        <translation>Die Hilfeseite von %1 fehlt: %2 ist nicht vorhanden. Die Seiten werden mit der Suite installiert.</translation>
    </message>
    <message>
        <source>The help page %1 could not be opened: the desktop has no browser for it. Open the file in a browser yourself.</source>
        <translation>Die Hilfeseite %1 konnte nicht geöffnet werden: Die Arbeitsumgebung hat keinen Browser dafür. Öffnen Sie die Datei selbst in einem Browser.</translation>
    </message>
</context>
<context>
    <name>pubs::forms::detail::ConflictModel</name>
    <message>
        <source>Keep mine</source>
        <translation>Meine behalten</translation>
    </message>
    <message>
        <source>Take theirs</source>
        <translation>Gespeicherte übernehmen</translation>
    </message>
    <message>
        <source>(deleted)</source>
        <translation>(gelöscht)</translation>
    </message>
    <message>
        <source>not decided</source>
        <translation>nicht entschieden</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>When read</source>
        <translation>Beim Lesen</translation>
    </message>
    <message>
        <source>Yours</source>
        <translation>Ihre</translation>
    </message>
    <message>
        <source>Stored now</source>
        <translation>Jetzt gespeichert</translation>
    </message>
    <message>
        <source>Decision</source>
        <translation>Entscheidung</translation>
    </message>
</context>
<context>
    <name>pubs::forms::initProgram</name>
    <message>
        <source>%1 is a program of Pubs Suite. It takes no arguments: its settings are
the suite&apos;s, pubs-suite.conf in $PUBS_SUITE_HOME when that is set, else in
~/.config/pubs-suite.</source>
        <translation>%1 ist ein Programm von Pubs Suite. Es nimmt keine Argumente an: Seine Einstellungen sind
die der Suite, pubs-suite.conf in $PUBS_SUITE_HOME, wenn das gesetzt ist, sonst in
~/.config/pubs-suite.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
</context>
<context>
    <name>pubs::funds_transfer::frmMain</name>
    <message>
        <source>The balance &apos;%1&apos; is not an exact amount of money.</source>
        <translation>Der Kontostand „%1“ ist kein exakter Geldbetrag.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Überweisen</translation>
    </message>
    <message>
        <source>To</source>
        <translation>An</translation>
    </message>
    <message>
        <source>Transfer Funds</source>
        <translation>Geld überweisen</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Balance</source>
        <translation>Kontostand</translation>
    </message>
    <message>
        <source>Select the account to take the money from in the From list and the account to give it to in the To list.</source>
        <translation>Wählen Sie in der Liste „Von“ das Konto, von dem das Geld genommen wird, und in der Liste „An“ das Konto, das es erhält.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an amount of money. Type the dollars and the cents, for example 012.50.</source>
        <translation>„%1“ ist kein Geldbetrag. Geben Sie die Dollar und die Cent ein, zum Beispiel 012.50.</translation>
    </message>
    <message>
        <source>Transfer %1 from %2 to %3.</source>
        <translation>%1 von %2 an %3 überweisen.</translation>
    </message>
    <message>
        <source>Insufficient funds.</source>
        <translation>Nicht genügend Guthaben.</translation>
    </message>
</context>
<context>
    <name>pubs::launcher::LauncherWindow</name>
    <message>
        <source>&amp;Settings…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Programs</source>
        <translation>&amp;Programme</translation>
    </message>
    <message>
        <source>Programs</source>
        <translation>Programme</translation>
    </message>
    <message>
        <source>Settings (%1)</source>
        <translation>Einstellungen (%1)</translation>
    </message>
    <message>
        <source>Database: %1</source>
        <translation>Datenbank: %1</translation>
    </message>
    <message>
        <source> (not found)</source>
        <translation> (nicht gefunden)</translation>
    </message>
    <message>
        <source>Database: not usable. %1</source>
        <translation>Datenbank: nicht verwendbar. %1</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>The embedded database is in use: the password of its login %1 is changed.</source>
        <translation>Die eingebettete Datenbank wird verwendet: Das Passwort ihrer Anmeldung %1 wird geändert.</translation>
    </message>
    <message>
        <source>%1 could not be started.</source>
        <translation>%1 konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>list every author</source>
        <translation>alle Autoren auflisten</translation>
    </message>
    <message>
        <source>edit, add and delete authors</source>
        <translation>Autoren bearbeiten, hinzufügen und löschen</translation>
    </message>
    <message>
        <source>maintain authors through the author component</source>
        <translation>Autoren über die Autorenkomponente pflegen</translation>
    </message>
    <message>
        <source>edit many authors and send them in one batch</source>
        <translation>viele Autoren bearbeiten und in einem Stapel senden</translation>
    </message>
    <message>
        <source>move money between two accounts</source>
        <translation>Geld zwischen zwei Konten bewegen</translation>
    </message>
    <message>
        <source>titles and their authors as a tree</source>
        <translation>Titel und ihre Autoren als Baum</translation>
    </message>
    <message>
        <source>authors and titles by royalty</source>
        <translation>Autoren und Titel nach Tantieme</translation>
    </message>
    <message>
        <source>browse and edit publishers (state codes by a query)</source>
        <translation>Verlage durchblättern und bearbeiten (Staatenkürzel per Abfrage)</translation>
    </message>
    <message>
        <source>browse and edit publishers (state codes from a stored procedure)</source>
        <translation>Verlage durchblättern und bearbeiten (Staatenkürzel aus einer gespeicherten Prozedur)</translation>
    </message>
    <message>
        <source>publishers on a data control</source>
        <translation>Verlage auf einem Datensteuerelement</translation>
    </message>
    <message>
        <source>change your login&apos;s password</source>
        <translation>das Passwort Ihrer Anmeldung ändern</translation>
    </message>
    <message>
        <source>change your login&apos;s password through the procedure&apos;s full name</source>
        <translation>das Passwort Ihrer Anmeldung über den vollständigen Namen der Prozedur ändern</translation>
    </message>
    <message>
        <source>suspects with code-value lists</source>
        <translation>Verdächtige mit Codewertlisten</translation>
    </message>
</context>
<context>
    <name>pubs::launcher::SettingsDialog</name>
    <message>
        <source>The connection works, but the table authors cannot be read: the database is not a pubs database (pubs-admin makes one), or the login may not read it.</source>
        <translation>Die Verbindung funktioniert, aber die Tabelle authors kann nicht gelesen werden: Die Datenbank ist keine pubs-Datenbank (pubs-admin erstellt eine), oder die Anmeldung darf sie nicht lesen.</translation>
    </message>
    <message>
        <source>, user %1</source>
        <translation>, Benutzer %1</translation>
    </message>
    <message>
        <source>The provider&apos;s messages:</source>
        <translation>Die Meldungen des Anbieters:</translation>
    </message>
    <message>
        <source>B&amp;rowse…</source>
        <translation>&amp;Durchsuchen…</translation>
    </message>
    <message>
        <source>&amp;Test connection</source>
        <translation>Verbindung &amp;testen</translation>
    </message>
    <message>
        <source>Define data &amp;source</source>
        <translation>Daten&amp;quelle definieren</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Pubs Suite Settings</source>
        <translation>Pubs Suite – Einstellungen</translation>
    </message>
    <message>
        <source>Embedded database (SQLite)</source>
        <translation>Eingebettete Datenbank (SQLite)</translation>
    </message>
    <message>
        <source>PostgreSQL</source>
        <translation>PostgreSQL</translation>
    </message>
    <message>
        <source>SQL Server (SQLOLEDB.1)</source>
        <translation>SQL Server (SQLOLEDB.1)</translation>
    </message>
    <message>
        <source>A host name, an address, or for PostgreSQL the folder of its socket</source>
        <translation>Ein Hostname, eine Adresse oder bei PostgreSQL der Ordner seines Sockets</translation>
    </message>
    <message>
        <source>&amp;Provider:</source>
        <translation>&amp;Anbieter:</translation>
    </message>
    <message>
        <source>Database &amp;file:</source>
        <translation>Datenbank&amp;datei:</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>P&amp;ort:</source>
        <translation>P&amp;ort:</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>Database &amp;name:</source>
        <translation>Datenbank&amp;name:</translation>
    </message>
    <message>
        <source>Data source pubs of the remote-data programs</source>
        <translation>Datenquelle pubs der Remote-Data-Programme</translation>
    </message>
    <message>
        <source>%1
OK replaces the file with the settings below.</source>
        <translation>%1
„OK“ ersetzt die Datei durch die Einstellungen unten.</translation>
    </message>
    <message>
        <source>default, %1</source>
        <translation>Standard, %1</translation>
    </message>
    <message>
        <source>Without a data source pubs the remote-data programs use the embedded database: none needs to be defined.</source>
        <translation>Ohne eine Datenquelle pubs verwenden die Remote-Data-Programme die eingebettete Datenbank: Es muss keine definiert werden.</translation>
    </message>
    <message>
        <source>Data sources for a SQL Server are defined with the tools of its ODBC driver (FreeTDS).</source>
        <translation>Datenquellen für einen SQL Server werden mit den Werkzeugen seines ODBC-Treibers (FreeTDS) definiert.</translation>
    </message>
    <message>
        <source>Enter the server&apos;s host name or address.</source>
        <translation>Geben Sie den Hostnamen oder die Adresse des Servers ein.</translation>
    </message>
    <message>
        <source>A socket folder takes no port: leave the port empty.</source>
        <translation>Ein Socket-Ordner hat keinen Port: Lassen Sie den Port leer.</translation>
    </message>
    <message>
        <source>The database file %1 does not exist.</source>
        <translation>Die Datenbankdatei %1 existiert nicht.</translation>
    </message>
    <message>
        <source>The database file %1 does not exist, nor does its folder.</source>
        <translation>Die Datenbankdatei %1 existiert nicht, ihr Ordner ebenso wenig.</translation>
    </message>
    <message>
        <source>%1 The programs cannot open it until it does: choose an existing file, or make one with pubs-admin create-sqlite.

Keep this file in the settings?</source>
        <translation>%1 Die Programme können sie erst öffnen, wenn es sie gibt: Wählen Sie eine vorhandene Datei, oder erstellen Sie eine mit pubs-admin create-sqlite.

Diese Datei in den Einstellungen behalten?</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Embedded database file</source>
        <translation>Datei der eingebetteten Datenbank</translation>
    </message>
    <message>
        <source>Databases (*.db *.sqlite *.sqlite3);;All files (*)</source>
        <translation>Datenbanken (*.db *.sqlite *.sqlite3);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1

Replace it with one for the %2?</source>
        <translation>%1

Soll sie durch eine für %2 ersetzt werden?</translation>
    </message>
    <message>
        <source>%1

No password was written: the programs take it from PUBS_PASSWORD or the keyring, or ask for it.</source>
        <translation>%1

Es wurde kein Passwort geschrieben: Die Programme nehmen es aus PUBS_PASSWORD oder dem Schlüsselbund oder fragen danach.</translation>
    </message>
    <message numerus="yes">
        <source>The connection works: %1. The database holds %n author(s).</source>
        <translation>
            <numerusform>Die Verbindung funktioniert: %1. Die Datenbank enthält %n Autor.</numerusform>
            <numerusform>Die Verbindung funktioniert: %1. Die Datenbank enthält %n Autoren.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pubs::password_change::FMain</name>
    <message>
        <source>Old Password</source>
        <translation>Altes Passwort</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Confirm New Password</source>
        <translation>Neues Passwort bestätigen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>New passwords do not match.</source>
        <translation>Die neuen Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Password changed.</source>
        <translation>Das Passwort wurde geändert.</translation>
    </message>
    <message>
        <source>Unable to change password.</source>
        <translation>Das Passwort konnte nicht geändert werden.</translation>
    </message>
</context>
<context>
    <name>pubs::publisher_browsers::FMain</name>
    <message>
        <source>Undo the changes to this publisher</source>
        <translation>Die Änderungen an diesem Verlag rückgängig machen</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
</context>
<context>
    <name>pubs::publisher_browsers::PublisherWindow</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Staat</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>Publishers</source>
        <translation>Verlage</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Data</source>
        <translation>D&amp;aten</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
</context>
<context>
    <name>pubs::publisher_browsers::inkbind::FMain</name>
    <message>
        <source>Publishers</source>
        <translation>Verlage</translation>
    </message>
</context>
<context>
    <name>pubs::settings</name>
    <message>
        <source>The ODBC data source %1: not usable. %2</source>
        <translation>Die ODBC-Datenquelle %1: nicht verwendbar. %2</translation>
    </message>
    <message>
        <source>The ODBC data source %1 is not defined, so the remote-data programs use the suite&apos;s database.</source>
        <translation>Die ODBC-Datenquelle %1 ist nicht definiert, daher verwenden die Remote-Data-Programme die Datenbank der Suite.</translation>
    </message>
    <message>
        <source>The ODBC data source %1 is not defined.</source>
        <translation>Die ODBC-Datenquelle %1 ist nicht definiert.</translation>
    </message>
    <message>
        <source>a password</source>
        <translation>ein Passwort</translation>
    </message>
    <message>
        <source>The ODBC data source %1 is defined in %2: %3.</source>
        <translation>Die ODBC-Datenquelle %1 ist in %2 definiert: %3.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read: it is not a settings file. Correct or remove it.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden: Sie ist keine Einstellungsdatei. Korrigieren oder entfernen Sie sie.</translation>
    </message>
    <message>
        <source>The settings file %1 holds a password. Remove the line: the suite takes passwords from PUBS_PASSWORD, the keyring or its login dialog.</source>
        <translation>Die Einstellungsdatei %1 enthält ein Passwort. Entfernen Sie die Zeile: Die Suite nimmt Passwörter aus PUBS_PASSWORD, dem Schlüsselbund oder ihrem Anmeldedialog.</translation>
    </message>
    <message>
        <source>The settings file %1 names an unknown provider &apos;%2&apos;. Use one of: %3.</source>
        <translation>Die Einstellungsdatei %1 nennt einen unbekannten Anbieter „%2“. Verwenden Sie einen von: %3.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be replaced: it cannot be removed.</source>
        <translation>Die Einstellungsdatei %1 kann nicht ersetzt werden: Sie kann nicht entfernt werden.</translation>
    </message>
    <message>
        <source>The settings folder %1 cannot be created.</source>
        <translation>Der Einstellungsordner %1 kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be written. Check that its folder may be written to.</source>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden. Prüfen Sie, ob in ihren Ordner geschrieben werden darf.</translation>
    </message>
    <message>
        <source>Embedded database %1</source>
        <translation>Eingebettete Datenbank %1</translation>
    </message>
    <message>
        <source>%1 server %2, database %3, user %4</source>
        <translation>%1-Server %2, Datenbank %3, Benutzer %4</translation>
    </message>
    <message>
        <source>Enter the password of user &apos;%1&apos;.</source>
        <translation>Geben Sie das Passwort des Benutzers „%1“ ein.</translation>
    </message>
    <message>
        <source>The login of user &apos;%1&apos; was cancelled before a password was given.</source>
        <translation>Die Anmeldung des Benutzers „%1“ wurde abgebrochen, bevor ein Passwort eingegeben wurde.</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read: %2. Correct or remove it.</source>
        <translation>Die Einstellungsdatei %1 kann nicht gelesen werden: %2. Korrigieren oder entfernen Sie sie.</translation>
    </message>
    <message>
        <source>The settings file %1, line %2: %3</source>
        <translation>Die Einstellungsdatei %1, Zeile %2: %3</translation>
    </message>
    <message>
        <source>it is not UTF-8 text. Correct or remove the file.</source>
        <translation>sie ist kein UTF-8-Text. Korrigieren oder entfernen Sie die Datei.</translation>
    </message>
    <message>
        <source>it ends with a backslash, which joins the next line to it. Remove the backslash or double it.</source>
        <translation>sie endet mit einem Backslash, der die nächste Zeile an sie anhängt. Entfernen oder verdoppeln Sie den Backslash.</translation>
    </message>
    <message>
        <source>it begins with an invisible byte order mark (U+FEFF). Remove it.</source>
        <translation>sie beginnt mit einer unsichtbaren Byte-Order-Markierung (U+FEFF). Entfernen Sie sie.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a section header like [server].</source>
        <translation>„%1“ ist keine Abschnittsüberschrift wie [server].</translation>
    </message>
    <message>
        <source>unknown section [%1]; the suite&apos;s settings go in section [server].</source>
        <translation>unbekannter Abschnitt [%1]; die Einstellungen der Suite gehören in den Abschnitt [server].</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is neither a section header nor key=value.</source>
        <translation>„%1“ ist weder eine Abschnittsüberschrift noch Schlüssel=Wert.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; stands before any section; the suite&apos;s settings go in section [server].</source>
        <translation>„%1“ steht vor jedem Abschnitt; die Einstellungen der Suite gehören in den Abschnitt [server].</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos; in [server]; the keys are provider, location, user and database.</source>
        <translation>unbekannter Schlüssel „%1“ in [server]; die Schlüssel sind provider, location, user und database.</translation>
    </message>
    <message>
        <source>The settings file %1 has no section [server]. Add one, or remove the file to use the embedded database.</source>
        <translation>Die Einstellungsdatei %1 hat keinen Abschnitt [server]. Fügen Sie einen hinzu, oder entfernen Sie die Datei, um die eingebettete Datenbank zu verwenden.</translation>
    </message>
</context>
<context>
    <name>pubs::tithelist::frmMain</name>
    <message>
        <source>Royalty</source>
        <translation>Tantieme</translation>
    </message>
    <message>
        <source>Authors and Titles</source>
        <translation>Autoren und Titel</translation>
    </message>
    <message>
        <source>Royalty List</source>
        <translation>Tantiemenliste</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message numerus="yes">
        <source>This stored procedure returned %n rows as reported by @@ROWCOUNT</source>
        <translation>
            <numerusform>Diese gespeicherte Prozedur hat laut @@ROWCOUNT %n Zeile zurückgegeben</numerusform>
            <numerusform>Diese gespeicherte Prozedur hat laut @@ROWCOUNT %n Zeilen zurückgegeben</numerusform>
        </translation>
    </message>
    <message>
        <source>No rows were found.</source>
        <translation>Es wurden keine Zeilen gefunden.</translation>
    </message>
</context>
<context>
    <name>pubs::treeroll::frmMain</name>
    <message>
        <source>Title Author</source>
        <translation>Titel – Autor</translation>
    </message>
    <message>
        <source>Author Title</source>
        <translation>Autor – Titel</translation>
    </message>
    <message>
        <source>Stored Procedure</source>
        <translation>Gespeicherte Prozedur</translation>
    </message>
    <message>
        <source>Titles and authors</source>
        <translation>Titel und Autoren</translation>
    </message>
    <message>
        <source>%1 - %2<byte value="xd"/>
%3; the tree shows the rows before it.</source>
        <translation>%1 - %2<byte value="xd"/>
%3; der Baum zeigt die Zeilen davor.</translation>
    </message>
    <message>
        <source>The rows give the key &quot;%1&quot; a second time</source>
        <translation>Die Zeilen nennen den Schlüssel „%1“ ein zweites Mal</translation>
    </message>
    <message>
        <source>No node has the key &quot;%1&quot; of the row&apos;s group</source>
        <translation>Kein Knoten hat den Schlüssel „%1“ der Gruppe der Zeile</translation>
    </message>
</context>
</TS>
